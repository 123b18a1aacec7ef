/*
 * Drives a FirebaseClient from its dependency check to the records in its outbox. The check
 * reports its status in a later ServiceDispatcher::Pump, and only a successful one creates the
 * default app; events logged before that are dropped. The fixture's Check performs both steps, so
 * tests that write events begin with it and then read the outbox back as JSON. Later tests cover
 * the collection switch, the names of the statuses, and the session and engagement times added to
 * each event.
 */
#include "engine/services/FirebaseClient.h"

#include "engine/services/support/ServiceTestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

using engine::DependencyStatus;
using engine::FirebaseClient;
using engine::FirebaseParameter;
using engine::LogLevel;
using engine::ServiceDispatcher;

namespace
{
    constexpr const char* c_Service = "firebase_analytics";

    class FirebaseClientTest : public spellsling::test::ServiceTest
    {
    protected:
        // Gives back the status delivered within one frame. If the handler did not run the result
        // is empty, which equals no status, so the callers' comparisons fail.
        std::optional<DependencyStatus> Check(FirebaseClient& client)
        {
            std::optional<DependencyStatus> status;
            // The handler writes to a local variable by reference, so it has to run in the Pump
            // below, before this method returns.
            client.CheckAndFixDependenciesAsync([&](DependencyStatus s) { status = s; });
            // EXPECT is used because ASSERT does not compile in a function that returns a value.
            EXPECT_FALSE(status.has_value()) << "the check completed inside the call";
            ServiceDispatcher::Pump();
            return status;
        }
    };
}

TEST_F(FirebaseClientTest, DependencyCheckYieldsAvailableOnALaterFrameAndMakesTheDefaultApp)
{
    FirebaseClient client(DataFolder());
    EXPECT_EQ(client.DefaultInstance(), nullptr);
    EXPECT_EQ(Check(client), DependencyStatus::Available);
    // Must stop the test on null, as the next line dereferences the pointer.
    ASSERT_NE(client.DefaultInstance(), nullptr);
    EXPECT_EQ(client.DefaultInstance()->Name, "[DEFAULT]");
    EXPECT_EQ(client.AppInstanceId().size(), 32u);
}

TEST_F(FirebaseClientTest, FailureSettingYieldsAFailureStatusAndNoApp)
{
    // With the failure set, the check still completes, but with UnavailableOther, and no default
    // app may appear.
    ASSERT_TRUE(engine::ServiceFailures::SetFailing(c_Service));
    FirebaseClient client(DataFolder());
    EXPECT_EQ(Check(client), DependencyStatus::UnavailableOther);
    EXPECT_EQ(client.DefaultInstance(), nullptr);
}

TEST_F(FirebaseClientTest, EventIsWrittenInTheMeasurementFormatWithOrderedTypedParameters)
{
    FirebaseClient client(DataFolder());
    ASSERT_EQ(Check(client), DependencyStatus::Available);
    // 2^40 is 1099511627776, too large for 32 bits, so a score narrowed on the way would show. The
    // shift starts from a 64-bit one because shifting a 32-bit int by 40 is undefined.
    const std::int64_t big = std::int64_t{1} << 40;
    // success is passed as the text "True" and must be written as that string, not as a JSON
    // boolean.
    std::vector<FirebaseParameter> parameters{{"success", std::string("True")}, {"world", std::string("level")},
                                              {"score", big}};
    client.LogEvent(FirebaseClient::c_EventLevelEnd, parameters);

    auto lines = spellsling::test::ReadLines(spellsling::test::OutboxOf(DataFolder(), c_Service));
    ASSERT_EQ(lines.size(), 1u);
    // Compared as positions in the raw text, since parsing would reorder the keys alphabetically
    // and put score first.
    EXPECT_LT(lines[0].find("\"success\""), lines[0].find("\"world\""));
    EXPECT_LT(lines[0].find("\"world\""), lines[0].find("\"score\""));

    nlohmann::json r = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(r["app_instance_id"], client.AppInstanceId());
    EXPECT_TRUE(r["timestamp_micros"].is_number_integer());
    // Each logged event gets its own record, so the events array holds a single entry, and its
    // size is confirmed before it is indexed.
    ASSERT_EQ(r["events"].size(), 1u);
    const nlohmann::json& event = r["events"][0];
    EXPECT_EQ(event["name"], "level_end");
    EXPECT_EQ(event["params"]["success"], "True");
    EXPECT_EQ(event["params"]["world"], "level");
    ASSERT_TRUE(event["params"]["score"].is_number_integer());
    EXPECT_EQ(event["params"]["score"].get<std::int64_t>(), big);
}

TEST_F(FirebaseClientTest, NothingIsWrittenWhileCollectionIsOff)
{
    FirebaseClient client(DataFolder());
    ASSERT_EQ(Check(client), DependencyStatus::Available);
    client.SetAnalyticsCollectionEnabled(false);
    client.LogEvent(FirebaseClient::c_EventLevelStart, {});
    EXPECT_TRUE(Records(c_Service).empty());
    client.SetAnalyticsCollectionEnabled(true);
    client.LogEvent(FirebaseClient::c_EventLevelStart, {});
    // One record, not two: the event logged while collection was off is discarded, not held back
    // until it is on again.
    EXPECT_EQ(Records(c_Service).size(), 1u);
}

TEST_F(FirebaseClientTest, EventBeforeTheDependenciesAreAvailableIsDropped)
{
    FirebaseClient client(DataFolder());
    // Only starts the check. The event below falls between the request and its completion.
    client.CheckAndFixDependenciesAsync({});
    client.LogEvent(FirebaseClient::c_EventLevelStart, {});
    // Completes the check after the event was logged; the outbox must stay empty, so a dropped
    // event is not written later.
    ServiceDispatcher::Pump();
    EXPECT_TRUE(Records(c_Service).empty());
    EXPECT_TRUE(m_log.Contains("[Firebase] event level_start dropped", LogLevel::Warning));
}

struct StatusName
{
    DependencyStatus Status;
    const char* Name;
};

// Lets GoogleTest show the status by name in failure messages instead of dumping the bytes of the
// struct.
void PrintTo(const StatusName& s, std::ostream* out) { *out << s.Name; }

// Needs no data folder or client, because DependencyStatusName is a free function of the status
// alone.
class DependencyStatusNames : public ::testing::TestWithParam<StatusName>
{
};

TEST_P(DependencyStatusNames, NameIsTheStatusSpelledOut)
{
    EXPECT_EQ(engine::DependencyStatusName(GetParam().Status), GetParam().Name);
}

// A status added later is tested only once it has a row here.
INSTANTIATE_TEST_SUITE_P(
    All, DependencyStatusNames,
    ::testing::Values(StatusName{DependencyStatus::Available, "Available"},
                      StatusName{DependencyStatus::UnavailableDisabled, "UnavailableDisabled"},
                      StatusName{DependencyStatus::UnavailableInvalid, "UnavailableInvalid"},
                      StatusName{DependencyStatus::UnavailableMissing, "UnavailableMissing"},
                      StatusName{DependencyStatus::UnavailablePermission, "UnavailablePermission"},
                      StatusName{DependencyStatus::UnavailableUpdating, "UnavailableUpdating"},
                      StatusName{DependencyStatus::UnavailableUpdateRequired, "UnavailableUpdateRequired"},
                      StatusName{DependencyStatus::UnavailableOther, "UnavailableOther"}));

TEST_F(FirebaseClientTest, EventsCarryTheSessionAndTheirEngagementTime)
{
    FirebaseClient client(DataFolder());
    ASSERT_EQ(Check(client), DependencyStatus::Available);
    client.LogEvent(FirebaseClient::c_EventLevelStart, {});
    // Puts a known gap between the events, so that the second one has an engagement time worth
    // measuring.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    client.LogEvent(FirebaseClient::c_EventLevelEnd, {});

    auto records = Records(c_Service);
    ASSERT_EQ(records.size(), 2u);
    const nlohmann::json& first = records[0]["events"][0]["params"];
    const nlohmann::json& second = records[1]["events"][0]["params"];
    ASSERT_TRUE(first["session_id"].is_number_integer());
    // Both events come from one client without a new session between them, so the ids must match.
    EXPECT_EQ(first["session_id"], second["session_id"]);
    // The session id is the session's start in seconds, no later than its first event.
    EXPECT_LE(first["session_id"].get<std::int64_t>() * 1000000, records[0]["timestamp_micros"].get<std::int64_t>());
    ASSERT_TRUE(second["engagement_time_msec"].is_number_integer());
    // Even the first event, with none before it, reports at least 1 ms.
    EXPECT_GE(first["engagement_time_msec"].get<std::int64_t>(), 1);
    // Timestamps are in microseconds, and the integer division cuts the gap to whole milliseconds:
    // 30450 becomes 30.
    std::int64_t between =
        (records[1]["timestamp_micros"].get<std::int64_t>() - records[0]["timestamp_micros"].get<std::int64_t>()) / 1000;
    // sleep_for blocks for at least the time asked, so the gap cannot be shorter, though it may be
    // longer.
    EXPECT_GE(between, 30);
    // Engagement time counts from the previous event, with the same floor of 1 ms. The match is
    // exact, so it has to be derived from the two written timestamps and cut the same way; a
    // separate clock reading could differ by a millisecond.
    EXPECT_EQ(second["engagement_time_msec"].get<std::int64_t>(), std::max<std::int64_t>(1, between));
}
