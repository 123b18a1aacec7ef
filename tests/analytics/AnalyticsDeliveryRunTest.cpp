// The game's own runs deliver their analytics when the setting asks for it: two runs of the real
// executable against collectors on 127.0.0.1.

#include "engine/services/support/DeliveryFixture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>

namespace
{
    const char* const c_Services[] = {"game_analytics", "facebook_analytics", "firebase_analytics"};

    int RunSpellsling(const std::string& args, std::string& output)
    {
        std::string cmd = std::string("'") + SPELLSLING_EXECUTABLE + "' " + args + " 2>&1";
        FILE* pipe = popen(cmd.c_str(), "r");
        if (!pipe)
            return -1;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        int raw = pclose(pipe);
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    bool AnyContains(const std::map<std::string, int>& keys, const std::vector<std::string>& fragments)
    {
        for (const auto& [key, count] : keys)
        {
            bool all = true;
            for (const std::string& fragment : fragments)
                all = all && key.find(fragment) != std::string::npos;
            if (all)
                return true;
        }
        return false;
    }
}

TEST(AnalyticsDeliveryRun, LevelsPlayedAreDeliveredToEveryCollectorAndWhatIsLeftGoesWithTheNextRuns)
{
    spellsling::test::TempFolder folder;
    const std::filesystem::path data = folder.Path() / "data";
    std::map<std::string, std::unique_ptr<spellsling::test::CheckingCollector>> collectors;
    nlohmann::json setting = {{"enabled", true}, {"poll_seconds", 0.02}, {"retry_seconds", 0.05}};
    const std::map<std::string, std::pair<const char*, const char*>> fields = {
        {"game_analytics", {"game_key", "secret_key"}},
        {"facebook_analytics", {"app_id", "client_token"}},
        {"firebase_analytics", {"firebase_app_id", "api_secret"}}};
    for (const char* service : c_Services)
    {
        collectors[service] = std::make_unique<spellsling::test::CheckingCollector>(service);
        ASSERT_TRUE(collectors[service]->Listening());
        setting[service] = {{"url", collectors[service]->Url()},
                            {fields.at(service).first, spellsling::test::c_DeliveryKeys.Key},
                            {fields.at(service).second, spellsling::test::c_DeliveryKeys.Secret}};
    }
    spellsling::test::WriteText(engine::DeliverySettingsFile(data), setting.dump(2));
    const std::string common = "--data-dir '" + data.string() + "' --content '" SPELLSLING_CONTENT_DIR "'";

    std::string output;
    ASSERT_EQ(RunSpellsling("autoplay --levels 2 --policy win --seed 1 " + common, output), 0) << output;
    EXPECT_NE(output.find("analytics delivery on for 3 service(s)"), std::string::npos) << output;
    EXPECT_EQ(output.find(spellsling::test::c_DeliveryKeys.Secret), std::string::npos) << output;

    // The next runs send what the first wrote last (its session's end among it); a run lasts a
    // moment only, and on a busy machine its worker may get little of it, so runs go on until
    // everything is there (the bound is far beyond what that takes, well inside the test's
    // timeout). Headless runs play no level, so GameAnalytics gets nothing new from them and its
    // outbox must end up empty.
    auto delivered = [&] {
        return spellsling::test::DeliveryFiles(data, "game_analytics").Drained() &&
               AnyContains(collectors["facebook_analytics"]->Acknowledged(), {"\"fb_level\":\"level2\""}) &&
               AnyContains(collectors["firebase_analytics"]->Acknowledged(), {"\"level_name\":\"level2\""});
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int runs = 0;
    while (!delivered() && std::chrono::steady_clock::now() < until)
    {
        ASSERT_EQ(RunSpellsling("run --headless --frames 120 " + common, output), 0) << output;
        ++runs;
    }
    EXPECT_TRUE(delivered()) << "after " << runs << " runs";

    auto ga = collectors["game_analytics"]->Acknowledged();
    EXPECT_TRUE(AnyContains(ga, {"user:"}));
    EXPECT_TRUE(AnyContains(ga, {"progression:Start:level:level1:"}));
    EXPECT_TRUE(AnyContains(ga, {"progression:Complete:level:level2:"}));
    EXPECT_TRUE(AnyContains(ga, {"session_end:"})) << "the first run's session end, sent by the second run";
    EXPECT_TRUE(AnyContains(collectors["facebook_analytics"]->Acknowledged(),
                            {"\"_eventName\":\"fb_mobile_level_achieved\"", "\"fb_level\":\"level2\""}));
    EXPECT_TRUE(AnyContains(collectors["firebase_analytics"]->Acknowledged(),
                            {"\"level_end\"", "\"level_name\":\"level1\"", "\"success\":\"True\""}));
    for (const char* service : c_Services)
    {
        SCOPED_TRACE(service);
        EXPECT_EQ(collectors[service]->Errors(), std::vector<std::string>{});
        for (const auto& [key, count] : collectors[service]->Acknowledged())
            EXPECT_EQ(count, 1) << key;
    }
}
