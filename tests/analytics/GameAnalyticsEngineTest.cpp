/*
 * Checks that the GameAnalytics engine comes up synchronously: its ready callback runs inside
 * Setup(), so no test here pumps the dispatcher. The tests then look at the client's state, the
 * observed client calls and the outbox records, which carry values from the config.
 */
#include "analytics/GameAnalyticsEngine.h"

#include "analytics/support/AnalyticsFixture.h"

#include <gtest/gtest.h>

using Torvel::Analytics::Consent;
using Torvel::Analytics::GameAnalytics::GameAnalyticsEngine;

namespace
{
    class GameAnalyticsEngineTest : public spellsling::test::AnalyticsFixture
    {
    };
}

TEST_F(GameAnalyticsEngineTest, IsReadyInsideSetupAndReportsItsId)
{
    GameAnalyticsEngine engine(Config());
    std::vector<std::string> ready;
    engine.Setup(Consent::Agree, [&](const std::string& id) {
        // Checked inside the callback, because whoever is told of readiness may use the client at
        // once.
        EXPECT_TRUE(engine.Client().IsInitialized());
        ready.push_back(id);
    });
    EXPECT_EQ(ready, (std::vector<std::string>{"game_analytics"}));
    EXPECT_EQ(engine::ServiceDispatcher::Pending(), 0u);
}

TEST_F(GameAnalyticsEngineTest, SetupLeavesConsentToTheHub)
{
    GameAnalyticsEngine engine(Config());
    // Observation starts before Setup(), so a consent call made during it would be caught.
    ObserveCalls();
    engine.Setup(Consent::Disagree, {});
    EXPECT_TRUE(engine.Client().IsInitialized());
    EXPECT_TRUE(engine.Client().IsEventSubmissionEnabled());
    EXPECT_FALSE(Called("game_analytics SetEnabledEventSubmission"));
}

TEST_F(GameAnalyticsEngineTest, BuildAndKeysComeFromTheConfig)
{
    Torvel::Analytics::AnalyticsConfig config = Config();
    config.GameAnalytics = {"public-key-17", "private-secret-42", "3.1.4"};
    GameAnalyticsEngine engine(config);
    engine.Setup(Consent::Agree, {});
    engine.LogLevelStart("level", "level3", {});
    auto records = spellsling::test::OfCategory(Records("game_analytics"), "progression");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["build"], "3.1.4");
    // The raw text is searched and not the parsed fields, so a key would be found under any name
    // or nesting.
    std::string line = spellsling::test::ReadText(spellsling::test::OutboxOf(DataFolder(), "game_analytics"));
    EXPECT_EQ(line.find("public-key-17"), std::string::npos);
    EXPECT_EQ(line.find("private-secret-42"), std::string::npos);
}

TEST_F(GameAnalyticsEngineTest, ResumeCallsNothingOnTheClient)
{
    GameAnalyticsEngine engine(Config());
    engine.Setup(Consent::Agree, {});
    // Set after Setup(), so whatever lands in m_calls comes from OnResume().
    ObserveCalls();
    engine.OnResume();
    EXPECT_TRUE(m_calls.empty());
}
