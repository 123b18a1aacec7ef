/*
 * Runs the same set of file tests against three service clients, each wrapped in a function that
 * starts a client on a folder, sends one event and returns the id it stored. The fixture derives
 * the outbox and ids paths from the service name, so a test prepares those files, runs the client
 * once or twice and then inspects the files and the captured log. The client is destroyed when its
 * run function returns, so calling that function again on the same folder stands for a restart of
 * the game. A separate test at the end covers session counting.
 */
#include "engine/services/FacebookClient.h"
#include "engine/services/FirebaseClient.h"
#include "engine/services/GameAnalyticsClient.h"

#include "engine/services/support/ServiceTestFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>

using engine::LogLevel;
using engine::ServiceDispatcher;
using spellsling::test::IdsFileOf;
using spellsling::test::OutboxOf;
using spellsling::test::ReadLines;
using spellsling::test::ReadText;
using spellsling::test::WriteText;

namespace
{
    /// One run of a service client: started as the game starts it, one event sent, and the id it
    /// keeps across runs returned.
    struct ServiceRun
    {
        // Doubles as the stem for the file paths and as the suffix of the generated test name, so
        // it may hold only letters, digits and underscores.
        const char* Service;
        const char* IdField;
        std::function<std::string(const std::filesystem::path&)> RunOnce;
        // GameAnalytics frames its event with the session's opening and closing records.
        size_t RecordsPerRun;
    };

    // GoogleTest finds this by argument-dependent lookup and prints the service name in failures
    // instead of the raw bytes of the struct.
    void PrintTo(const ServiceRun& run, std::ostream* out) { *out << run.Service; }

    std::string RunGameAnalytics(const std::filesystem::path& folder)
    {
        engine::GameAnalyticsClient client(folder);
        client.Initialize({});
        client.NewProgressionEvent(engine::ProgressionStatus::Start, "level", "level1");
        // The id is taken while the client is alive. The closing record has to be in the outbox by
        // the time the client is destroyed here, since the tests count records right after the
        // run.
        return client.UserId();
    }

    std::string RunFacebook(const std::filesystem::path& folder)
    {
        engine::FacebookClient client(folder);
        client.Init({});
        // Runs the jobs that the start has queued before the event is logged, as the game's own
        // loop would.
        ServiceDispatcher::Pump();
        client.LogAppEvent("level_start", std::nullopt, {});
        return client.AnonymousId();
    }

    std::string RunFirebase(const std::filesystem::path& folder)
    {
        engine::FirebaseClient client(folder);
        client.CheckAndFixDependenciesAsync({});
        ServiceDispatcher::Pump();
        client.LogEvent(engine::FirebaseClient::c_EventLevelStart, {});
        return client.AppInstanceId();
    }

    class ServiceFiles : public spellsling::test::ServiceTest, public ::testing::WithParamInterface<ServiceRun>
    {
    protected:
        std::filesystem::path Outbox() const { return OutboxOf(DataFolder(), GetParam().Service); }
        std::filesystem::path IdsFile() const { return IdsFileOf(DataFolder(), GetParam().Service); }
        std::string RunOnce() const { return GetParam().RunOnce(DataFolder()); }
    };

    // The match covers the whole string: exactly 32 lower-case hex digits, with no dashes.
    bool IsHexId(const std::string& id) { return std::regex_match(id, std::regex("[0-9a-f]{32}")); }
}

TEST_P(ServiceFiles, IdIsKeptAcrossRunsOnTheSameFolder)
{
    std::string first = RunOnce();
    std::string second = RunOnce();
    EXPECT_TRUE(IsHexId(first)) << first;
    EXPECT_EQ(first, second);
    nlohmann::json stored = nlohmann::json::parse(ReadText(IdsFile()));
    EXPECT_EQ(stored[GetParam().IdField], first);
    // Both runs append to one outbox, so GameAnalytics leaves 2 * 3 = 6 lines and the other two
    // services leave 2 * 1 = 2.
    EXPECT_EQ(ReadLines(Outbox()).size(), 2 * GetParam().RecordsPerRun);
    EXPECT_EQ(m_log.Count(LogLevel::Warning), 0);
}

TEST_P(ServiceFiles, EveryInstallGetsItsOwnId)
{
    // The id lives in the folder, so a second empty folder acts as a second install.
    spellsling::test::TempFolder other;
    EXPECT_NE(RunOnce(), GetParam().RunOnce(other.Path()));
}

TEST_P(ServiceFiles, DamagedIdsFileIsReplacedWithAWarningNamingIt)
{
    // The text stops inside a string value, so the file cannot be parsed at all, whichever field
    // the service looks for.
    WriteText(IdsFile(), "{\"user_id\": \"abc");
    std::string id = RunOnce();
    EXPECT_TRUE(IsHexId(id));
    EXPECT_TRUE(m_log.Contains(IdsFile().string() + ": not a JSON object", LogLevel::Warning));
    EXPECT_EQ(nlohmann::json::parse(ReadText(IdsFile()))[GetParam().IdField], id);
    // A further run must read the replacement back, which proves that it was saved and not just
    // used in memory.
    EXPECT_EQ(RunOnce(), id);
}

TEST_P(ServiceFiles, DamagedIdFieldIsReplacedWithAWarningNamingTheField)
{
    // Here the file is valid JSON and only the type of the id is wrong, so the warning has to name
    // the field and not the whole file.
    WriteText(IdsFile(), nlohmann::json{{GetParam().IdField, 42}}.dump());
    std::string id = RunOnce();
    EXPECT_TRUE(IsHexId(id));
    EXPECT_TRUE(m_log.Contains(IdsFile().string() + ": field '" + GetParam().IdField + "'", LogLevel::Warning));
}

TEST_P(ServiceFiles, CutShortLastLineDoesNotStopTheNextRecord)
{
    // There is no newline after this fragment, as when a process dies in the middle of a write.
    // Appending straight after it would fuse the next record with it and lose both.
    const std::string half = "{\"category\":\"progression\",\"event_id\":\"Sta";
    WriteText(Outbox(), "{\"earlier\":1}\n" + half);
    RunOnce();
    RunOnce();

    auto lines = ReadLines(Outbox());
    // The two prepared lines stay, and two runs add their records: 2 + 2 * 3 = 8 for
    // GameAnalytics, 2 + 2 * 1 = 4 for the others. The fragment is kept as a line of its own, not
    // removed.
    ASSERT_EQ(lines.size(), 2 + 2 * GetParam().RecordsPerRun);
    EXPECT_EQ(lines[0], "{\"earlier\":1}");
    EXPECT_EQ(lines[1], half);
    for (size_t i = 2; i < lines.size(); ++i)
        EXPECT_TRUE(nlohmann::json::accept(lines[i])) << lines[i];
    EXPECT_TRUE(m_log.Contains(Outbox().string() + ": the last line was cut short", LogLevel::Warning));
}

TEST_P(ServiceFiles, UnwritableFolderIsReportedOncePerFileByNameAndTheRunGoesOn)
{
    // A plain file where the analytics folder should be.
    WriteText(DataFolder() / "analytics", "not a folder");
    std::string id = RunOnce();
    EXPECT_TRUE(IsHexId(id)) << "the ids still last for this run";
    // GameAnalytics tries three records in this run, yet the outbox adds one error, because
    // repeated failures on the same file are reported once.
    EXPECT_EQ(m_log.Count(LogLevel::Error), 2) << "one for the ids, one for the outbox";
    EXPECT_TRUE(m_log.Contains(Outbox().string() + ": cannot", LogLevel::Error));
    EXPECT_TRUE(m_log.Contains(IdsFile().string(), LogLevel::Error));
}

TEST_P(ServiceFiles, FullDiskIsReportedByNameAndTheRunGoesOn)
{
    // The link can be created only if its parent folder exists.
    std::filesystem::create_directories(Outbox().parent_path());
    std::error_code error;
    // Writes to this device fail with "no space left", so the append fails although opening works.
    // The overload with an error code turns a refused link into a skipped test instead of an
    // exception.
    std::filesystem::create_symlink("/dev/full", Outbox(), error);
    if (error)
        GTEST_SKIP() << "no /dev/full to stand for a full disk";
    EXPECT_TRUE(IsHexId(RunOnce()));
    // The ids file is an ordinary file in the same folder and saves normally, so the outbox
    // accounts for the single error.
    EXPECT_EQ(m_log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(m_log.Contains(Outbox().string() + ": cannot append a record", LogLevel::Error));
}

INSTANTIATE_TEST_SUITE_P(Services, ServiceFiles,
                         ::testing::Values(ServiceRun{"game_analytics", "user_id", RunGameAnalytics, 3},
                                           ServiceRun{"facebook_analytics", "anon_id", RunFacebook, 1},
                                           ServiceRun{"firebase_analytics", "app_instance_id", RunFirebase, 1}),
                         [](const auto& info) { return std::string(info.param.Service); });

TEST(GameAnalyticsSessions, SessionNumberCountsRunsAndEachRunGetsANewSession)
{
    spellsling::test::TempFolder folder;
    engine::GameAnalyticsClient first(folder.Path());
    first.Initialize({});
    // The first client is still alive here, so the number has to be stored when a session starts.
    // If it were stored at the end, both clients would report 1.
    engine::GameAnalyticsClient second(folder.Path());
    second.Initialize({});
    EXPECT_EQ(first.SessionNumber(), 1);
    EXPECT_EQ(second.SessionNumber(), 2);
    EXPECT_NE(first.SessionId(), second.SessionId());
}
