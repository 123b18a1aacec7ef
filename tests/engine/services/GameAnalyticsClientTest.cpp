/*
 * Drives a GameAnalyticsClient on the fixture's data folder and reads back the JSON records it
 * leaves there. The usual path is to construct the client, call Initialize, submit progression
 * events and then fetch the records by service name; warnings are read from the fixture's log. The
 * first accepted event also brings a "user" record ahead of it, and destroying the client adds a
 * "session_end", so tests of a closed session keep the client in an inner scope. Session state
 * outlives the client on disk, which is what the test of a killed run relies on.
 */
#include "engine/services/GameAnalyticsClient.h"

#include "engine/services/support/ServiceTestFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>

using engine::GameAnalyticsClient;
using engine::GameAnalyticsSettings;
using engine::LogLevel;
using engine::ProgressionStatus;

namespace
{
    constexpr const char* c_Service = "game_analytics";

    class GameAnalyticsClientTest : public spellsling::test::ServiceTest
    {
    protected:
        // Filtering by category keeps the size checks simple: after one event the unfiltered
        // records number two, because a "user" record comes first.
        std::vector<nlohmann::json> Progressions() const
        {
            return spellsling::test::OfCategory(Records(c_Service), "progression");
        }

        // Whole Unix seconds, the unit in which client_ts is compared.
        std::int64_t NowSeconds() const
        {
            using namespace std::chrono;
            return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
        }
    };
}

TEST_F(GameAnalyticsClientTest, ProgressionEventCarriesTheCollectorsAnnotations)
{
    GameAnalyticsClient client(DataFolder());
    // The third setting is the build string, which the record must carry as "build" further down.
    client.Initialize({"game-key", "secret-key", "7.2.1"});
    client.NewProgressionEvent(ProgressionStatus::Start, "level", "level3");

    auto records = Progressions();
    ASSERT_EQ(records.size(), 1u);
    const nlohmann::json& r = records[0];
    EXPECT_EQ(r["category"], "progression");
    EXPECT_EQ(r["event_id"], "Start:level:level3");
    // With no score given the member must be absent, not null or 0, because 0 is a score in its
    // own right.
    EXPECT_FALSE(r.contains("score"));
    EXPECT_EQ(r["v"], 2);
    EXPECT_EQ(r["user_id"], client.UserId());
    // The user id is 32 lower-case hex digits without dashes, unlike the session id below.
    EXPECT_TRUE(std::regex_match(r["user_id"].get<std::string>(), std::regex("[0-9a-f]{32}")));
    EXPECT_EQ(r["session_id"], client.SessionId());
    // The pattern is that of a version 4 UUID: the third group starts with 4 and the fourth with
    // 8, 9, a or b.
    EXPECT_TRUE(std::regex_match(r["session_id"].get<std::string>(),
                                 std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    EXPECT_EQ(r["session_num"], 1);
    ASSERT_TRUE(r["client_ts"].is_number_integer());
    // A minute of slack absorbs a slow machine, yet a value in milliseconds would still fail,
    // being about a thousand times too large.
    EXPECT_NEAR(r["client_ts"].get<double>(), static_cast<double>(NowSeconds()), 60.0);
    EXPECT_EQ(r["platform"], "linux");
    EXPECT_TRUE(std::regex_match(r["os_version"].get<std::string>(), std::regex("linux [0-9.]+")));
    EXPECT_EQ(r["build"], "7.2.1");
    EXPECT_EQ(r["sdk_version"], "rest api v2");
    // These values depend on the machine running the test, so nothing more than a non-empty string
    // can be required.
    for (const char* machine : {"manufacturer", "device"})
    {
        ASSERT_TRUE(r[machine].is_string()) << machine;
        EXPECT_FALSE(r[machine].get<std::string>().empty()) << machine << ": \"unknown\" where not found";
    }
}

struct ProgressionCase
{
    ProgressionStatus Status;
    // At most three entries, since the test copies them into an array of three strings.
    std::vector<std::string> Parts;
    // An empty optional means the record has no "score" member; 0 means it has one with the value
    // 0.
    std::optional<int> Score;
    std::string EventId;
};

// GoogleTest finds this by argument-dependent lookup and shows the event id in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const ProgressionCase& c, std::ostream* out) { *out << c.EventId; }

class GameAnalyticsProgression : public spellsling::test::ServiceTest,
                                 public ::testing::WithParamInterface<ProgressionCase>
{
};

TEST_P(GameAnalyticsProgression, EventIdJoinsStatusAndPartsAndScoreIsKeptWhenGiven)
{
    const ProgressionCase& c = GetParam();
    GameAnalyticsClient client(DataFolder());
    client.Initialize({});
    // Parts a case doesn't give stay empty and are left out of the id with their colons:
    // {"level3"} becomes "Complete:level3", with nothing trailing.
    std::string parts[3];
    for (size_t i = 0; i < c.Parts.size(); ++i)
        parts[i] = c.Parts[i];
    client.NewProgressionEvent(c.Status, parts[0], parts[1], parts[2], c.Score);

    auto records = spellsling::test::OfCategory(Records(c_Service), "progression");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["event_id"], c.EventId);
    if (c.Score)
    {
        ASSERT_TRUE(records[0]["score"].is_number_integer());
        EXPECT_EQ(records[0]["score"], *c.Score);
    }
    else
    {
        EXPECT_FALSE(records[0].contains("score"));
    }
}

// The last case has a score of 0, so a client that tested the number instead of its presence would
// fail there.
INSTANTIATE_TEST_SUITE_P(
    Cases, GameAnalyticsProgression,
    ::testing::Values(ProgressionCase{ProgressionStatus::Start, {"level", "level3"}, std::nullopt, "Start:level:level3"},
                      ProgressionCase{ProgressionStatus::Complete, {"level3"}, std::nullopt, "Complete:level3"},
                      ProgressionCase{ProgressionStatus::Fail, {"w", "l", "s"}, 120, "Fail:w:l:s"},
                      ProgressionCase{ProgressionStatus::Complete, {"level", "level3"}, 0, "Complete:level:level3"}));

TEST_F(GameAnalyticsClientTest, NothingIsWrittenWhileSubmissionIsOff)
{
    GameAnalyticsClient client(DataFolder());
    client.Initialize({});
    // Submission goes off before the first event, so the "user" record must be held back as well;
    // that is why the unfiltered records are checked.
    client.SetEnabledEventSubmission(false);
    client.NewProgressionEvent(ProgressionStatus::Start, "level", "level1");
    EXPECT_TRUE(Records(c_Service).empty());

    // Switching submission on again needs no second Initialize, and the refused level1 event is
    // not made up for: level2 is the single progression found.
    client.SetEnabledEventSubmission(true);
    client.NewProgressionEvent(ProgressionStatus::Start, "level", "level2");
    auto records = Progressions();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["event_id"], "Start:level:level2");
}

TEST_F(GameAnalyticsClientTest, EventBeforeInitializeIsDroppedWithAWarning)
{
    GameAnalyticsClient client(DataFolder());
    client.NewProgressionEvent(ProgressionStatus::Start, "level", "level3");
    EXPECT_TRUE(Records(c_Service).empty());
    // The warning names the full event id, so the id has to be put together even for an event that
    // is dropped.
    EXPECT_TRUE(m_log.Contains("[GameAnalytics] progression event Start:level:level3 dropped", LogLevel::Warning));
}

TEST_F(GameAnalyticsClientTest, PartsOutOfOrderAreRejected)
{
    GameAnalyticsClient client(DataFolder());
    client.Initialize({});
    // Two kinds of gap: an empty first part before a second, and an empty second part before a
    // third. Each call is expected to log one warning, hence the count of 2.
    client.NewProgressionEvent(ProgressionStatus::Start, "", "level3");
    client.NewProgressionEvent(ProgressionStatus::Start, "level", "", "sub");
    EXPECT_TRUE(Records(c_Service).empty());
    EXPECT_EQ(m_log.Count(LogLevel::Warning), 2);
}

TEST_F(GameAnalyticsClientTest, SecondInitializeKeepsTheRunningSession)
{
    GameAnalyticsClient client(DataFolder());
    client.Initialize({});
    // Kept in a string of its own, so the comparison below is with the earlier value and not with
    // whatever the client holds by then.
    std::string session = client.SessionId();
    client.Initialize({});
    EXPECT_EQ(client.SessionId(), session);
    EXPECT_EQ(client.SessionNumber(), 1);
}

TEST_F(GameAnalyticsClientTest, KeyAndSecretAreNeverWrittenLoggedOrObserved)
{
    const std::string key = "GAMEKEY-5f1e2d3c";
    const std::string secret = "SECRET-9a8b7c6d";
    // The threshold is engine-wide, so the old value is saved and put back; at Debug, detailed log
    // lines are captured and searched too.
    engine::LogLevel threshold = engine::Log::GetThreshold();
    engine::Log::SetThreshold(LogLevel::Debug);
    std::string observed;
    engine::ServiceObserver::Set([&](const engine::ServiceCall& call) {
        observed.append(call.Call).append(call.Arguments);
    });

    {
        GameAnalyticsClient client(DataFolder());
        client.Initialize({key, secret, "1.0.0"});
        // The repeated Initialize and the event with an empty first part take the client through
        // its less usual paths, so whatever those log is searched as well.
        client.Initialize({key, secret, "1.0.0"});
        client.NewProgressionEvent(ProgressionStatus::Start, "level", "level3");
        client.NewProgressionEvent(ProgressionStatus::Fail, "", "level3");
    }
    // The client has been destroyed by now, so anything it logged while closing was still captured
    // at Debug.
    engine::Log::SetThreshold(threshold);

    // Without this check the searches below would pass on empty text if the observer had not been
    // called. The check for records further down does the same for the files.
    ASSERT_NE(observed.find("Initialize"), std::string::npos);
    std::string everything = observed;
    for (const auto& line : m_log.Lines())
        everything += line.Text;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(DataFolder()))
    {
        if (entry.is_regular_file())
            everything += spellsling::test::ReadText(entry.path());
    }
    ASSERT_FALSE(Records(c_Service).empty());
    EXPECT_EQ(everything.find(key), std::string::npos);
    EXPECT_EQ(everything.find(secret), std::string::npos);
}

TEST_F(GameAnalyticsClientTest, SessionIsFramedByAUserEventAndASessionEndWithItsLength)
{
    std::string session;
    {
        GameAnalyticsClient client(DataFolder());
        client.Initialize({});
        client.NewProgressionEvent(ProgressionStatus::Start, "level", "level1");
        client.NewProgressionEvent(ProgressionStatus::Complete, "level", "level1");
        session = client.SessionId();
    }
    auto records = Records(c_Service);
    // One "user" record, two progressions and one "session_end": the second event must not bring
    // another "user" record.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records.front()["category"], "user");
    EXPECT_EQ(records[1]["category"], "progression");
    EXPECT_EQ(records[2]["category"], "progression");
    EXPECT_EQ(records.back()["category"], "session_end");
    for (const auto& r : records)
    {
        EXPECT_EQ(r["session_id"], session) << r;
        EXPECT_EQ(r["session_num"], 1) << r;
        EXPECT_TRUE(r.contains("device") && r.contains("manufacturer")) << r;
    }
    const nlohmann::json& end = records.back();
    ASSERT_TRUE(end["length"].is_number_integer());
    EXPECT_GE(end["length"].get<std::int64_t>(), 0);
    // The length is the difference of two recorded timestamps: a user event at 1000 and an end at
    // 1003 give 3.
    EXPECT_EQ(end["length"].get<std::int64_t>(),
              end["client_ts"].get<std::int64_t>() - records.front()["client_ts"].get<std::int64_t>());
}

TEST_F(GameAnalyticsClientTest, SessionWithoutEventsOrWithSubmissionOffLeavesNoRecord)
{
    {
        // Initialize alone writes nothing, and a session without a "user" record gets no
        // "session_end" either.
        GameAnalyticsClient idle(DataFolder());
        idle.Initialize({});
    }
    {
        GameAnalyticsClient refused(DataFolder());
        refused.Initialize({});
        refused.SetEnabledEventSubmission(false);
        refused.NewProgressionEvent(ProgressionStatus::Start, "level", "level1");
    }
    EXPECT_TRUE(Records(c_Service).empty());
}

TEST_F(GameAnalyticsClientTest, SessionOfAKilledRunIsClosedAtTheNextStartWithTheTimeOfItsLastEvent)
{
    // A run that stops without closing its session: the files as they were before its end are put
    // back after it, as a kill would have left them.
    std::string killedSession;
    {
        GameAnalyticsClient killed(DataFolder());
        killed.Initialize({});
        killed.NewProgressionEvent(ProgressionStatus::Start, "level", "level1");
        killedSession = killed.SessionId();
        // The "user" record and the progression; the progression is records[1] in the timestamp
        // check at the end.
        ASSERT_EQ(Records(c_Service).size(), 2u);
        const std::filesystem::path analytics = DataFolder() / "analytics";
        // The copy has to be made before the block ends, because the client's destructor closes
        // the session on disk.
        std::filesystem::copy(analytics, DataFolder() / "at-kill", std::filesystem::copy_options::recursive);
    }
    // The folder is removed first because a directory can't be renamed onto one that still has
    // entries.
    std::filesystem::remove_all(DataFolder() / "analytics");
    std::filesystem::rename(DataFolder() / "at-kill", DataFolder() / "analytics");
    // Stand the session's start back by a minute, as if the level had lasted that long.
    const std::filesystem::path idsFile = spellsling::test::IdsFileOf(DataFolder(), c_Service);
    nlohmann::json ids = nlohmann::json::parse(spellsling::test::ReadText(idsFile));
    // Moves the stored start alone; the records keep their timestamps. With a start of 1000 set to
    // 940 and the last event at 1000 or 1001, the length is 60 or 61, the range accepted below.
    ids["open_session"]["start"] = ids["open_session"]["start"].get<std::int64_t>() - 60;
    spellsling::test::WriteText(idsFile, ids.dump());

    GameAnalyticsClient next(DataFolder());
    // No event is submitted here, so the third record comes from Initialize closing the earlier
    // session.
    next.Initialize({});
    auto records = Records(c_Service);
    ASSERT_EQ(records.size(), 3u);
    const nlohmann::json& end = records.back();
    EXPECT_EQ(end["category"], "session_end");
    EXPECT_EQ(end["session_id"], killedSession);
    EXPECT_EQ(end["session_num"], 1);
    EXPECT_EQ(end["client_ts"], records[1]["client_ts"]) << "closed at its last event";
    EXPECT_GE(end["length"].get<std::int64_t>(), 60);
    EXPECT_LE(end["length"].get<std::int64_t>(), 61);
    // The count carries on from the killed run, whose session was number 1.
    EXPECT_EQ(next.SessionNumber(), 2);
    EXPECT_NE(next.SessionId(), killedSession);
}
