/*
 * Drives a FacebookClient and reads back what it wrote to its outbox under the data folder, one
 * JSON record per line. Init only starts the work; the completion runs in a later
 * ServiceDispatcher::Pump, and events logged before that are dropped. The usual path is therefore
 * construct, Initialise, log, then read the records. The remaining tests cover a forced failure, a
 * client destroyed while its completion is pending, and the calls reported to the observer.
 */
#include "engine/services/FacebookClient.h"

#include "engine/services/support/ServiceTestFolder.h"

#include <gtest/gtest.h>

#include <memory>

using engine::AppEventParameters;
using engine::FacebookClient;
using engine::LogLevel;
using engine::ServiceDispatcher;

namespace
{
    // Selects the outbox to read and the service to make fail, and is the name the observer must
    // report.
    constexpr const char* c_Service = "facebook_analytics";

    class FacebookClientTest : public spellsling::test::ServiceTest
    {
    protected:
        /// Initialises the client as a start-up would, over one frame.
        void Initialise(FacebookClient& client)
        {
            // An empty handler is allowed: the client must still become initialised.
            client.Init({});
            ServiceDispatcher::Pump();
            // ASSERT returns only from this helper, so the test body continues after a failure
            // here.
            ASSERT_TRUE(client.IsInitialized());
        }
    };
}

TEST_F(FacebookClientTest, InitialisationCompletesOnALaterFrame)
{
    FacebookClient client(DataFolder());
    int completions = 0;
    // The check inside the handler fixes an order: the client must already count as initialised
    // when its completion runs.
    client.Init([&] {
        ++completions;
        EXPECT_TRUE(client.IsInitialized());
    });
    // Nothing may complete inside Init itself; both values change only with the Pump below.
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(client.IsInitialized());

    ServiceDispatcher::Pump();
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(client.IsInitialized());
}

TEST_F(FacebookClientTest, FailureSettingLeavesTheClientUninitialisedAfterItsCompletion)
{
    // Set before the client exists, so the whole start-up runs under the failure. The completion
    // still arrives, so a caller has to ask IsInitialized rather than take the completion as
    // success.
    ASSERT_TRUE(engine::ServiceFailures::SetFailing(c_Service));
    FacebookClient client(DataFolder());
    bool completed = false;
    client.Init([&] { completed = true; });
    ServiceDispatcher::Pump();
    EXPECT_TRUE(completed);
    EXPECT_FALSE(client.IsInitialized());
}

TEST_F(FacebookClientTest, AppEventKeepsParameterTypesAndOrder)
{
    FacebookClient client(DataFolder());
    Initialise(client);
    AppEventParameters parameters{{"fb_success", true}, {"world", std::string("level")}, {"score", 120}};
    client.LogAppEvent("fb_mobile_level_achieved", std::nullopt, parameters);

    auto lines = spellsling::test::ReadLines(spellsling::test::OutboxOf(DataFolder(), c_Service));
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    // Order is checked on the raw line because nlohmann::json sorts object keys when parsing:
    // these would come back as fb_success, score, world.
    EXPECT_LT(line.find("\"fb_success\""), line.find("\"world\""));
    EXPECT_LT(line.find("\"world\""), line.find("\"score\""));

    nlohmann::json r = nlohmann::json::parse(line);
    EXPECT_EQ(r["event"], "CUSTOM_APP_EVENTS");
    EXPECT_EQ(r["advertiser_tracking_enabled"], 1);
    EXPECT_EQ(r["application_tracking_enabled"], 1);
    const nlohmann::json e = spellsling::test::CustomEvent(r);
    EXPECT_EQ(e["_eventName"], "fb_mobile_level_achieved");
    EXPECT_TRUE(e["_logTime"].is_number_integer());
    // The event was logged with std::nullopt, so the field must be absent rather than null or
    // zero.
    EXPECT_FALSE(e.contains("_valueToSum"));
    EXPECT_TRUE(e["_session_id"].is_string());
    const nlohmann::json p = spellsling::test::AppEventParameters(r);
    EXPECT_EQ(p.size(), 3u);
    EXPECT_TRUE(p["fb_success"].is_boolean());
    EXPECT_EQ(p["fb_success"], true);
    EXPECT_TRUE(p["world"].is_string());
    EXPECT_EQ(p["world"], "level");
    // The type is checked apart from the value because nlohmann::json compares numbers across
    // types, so 120.0 would also equal 120.
    EXPECT_TRUE(p["score"].is_number_integer());
    EXPECT_EQ(p["score"], 120);
    EXPECT_EQ(r["anon_id"], client.AnonymousId());
}

TEST_F(FacebookClientTest, ValueToSumIsWrittenOnlyWhenGiven)
{
    FacebookClient client(DataFolder());
    Initialise(client);
    client.LogAppEvent("purchase", 2.5f, {});
    client.LogAppEvent("purchase", std::nullopt, {});
    auto records = Records(c_Service);
    ASSERT_EQ(records.size(), 2u);
    // 2.5 has an exact binary form, so going from float through JSON text to double loses nothing.
    EXPECT_DOUBLE_EQ(spellsling::test::CustomEvent(records[0])["_valueToSum"].get<double>(), 2.5);
    EXPECT_FALSE(spellsling::test::CustomEvent(records[1]).contains("_valueToSum"));
}

TEST_F(FacebookClientTest, ActivationIsWrittenAsTheActivateAppEvent)
{
    FacebookClient client(DataFolder());
    Initialise(client);
    client.ActivateApp();
    auto records = Records(c_Service);
    ASSERT_EQ(records.size(), 1u);
    // Activation takes the same record shape as a logged event, with a fixed name and no
    // parameters.
    EXPECT_EQ(spellsling::test::CustomEvent(records[0])["_eventName"], "fb_mobile_activate_app");
    EXPECT_TRUE(spellsling::test::AppEventParameters(records[0]).empty());
}

TEST_F(FacebookClientTest, AdvertiserIdIsSentOnlyWhileItsCollectionIsOn)
{
    FacebookClient client(DataFolder());
    Initialise(client);
    client.LogAppEvent("level_start", std::nullopt, {});
    // The first event went out before any call to this setter, so it also shows that collection is
    // on by default.
    client.SetAdvertiserIdCollectionEnabled(false);
    EXPECT_FALSE(client.IsAdvertiserIdCollectionEnabled());
    client.LogAppEvent("level_start", std::nullopt, {});

    auto records = Records(c_Service);
    ASSERT_EQ(records.size(), 2u);
    ASSERT_TRUE(records[0].contains("advertiser_id"));
    EXPECT_EQ(records[0]["advertiser_id"].get<std::string>().size(), 32u);
    EXPECT_FALSE(records[1].contains("advertiser_id"));
    EXPECT_EQ(records[0]["advertiser_tracking_enabled"], 1);
    // The tracking flag follows the switch, while anon_id must stay the same, so records from
    // before and after can still be matched.
    EXPECT_EQ(records[1]["advertiser_tracking_enabled"], 0);
    EXPECT_EQ(records[1]["anon_id"], records[0]["anon_id"]);
}

TEST_F(FacebookClientTest, EventsOfAnUninitialisedClientAreDropped)
{
    FacebookClient client(DataFolder());
    // Init is never called here, so both calls must leave the outbox empty.
    client.LogAppEvent("level_start", std::nullopt, {});
    client.ActivateApp();
    EXPECT_TRUE(Records(c_Service).empty());
    EXPECT_TRUE(m_log.Contains("[Facebook] app event level_start dropped", LogLevel::Warning));
}

TEST_F(FacebookClientTest, ClientDestroyedBeforeItsCompletionNeverRunsTheHandler)
{
    // Declared outside the inner scope so that a handler run by the Pump would still write to a
    // live variable and be noticed.
    bool ran = false;
    {
        // The scope ends with the completion still pending, so destroying the client has to cancel
        // it before the next Pump.
        FacebookClient client(DataFolder());
        client.Init([&] { ran = true; });
    }
    ServiceDispatcher::Pump();
    EXPECT_FALSE(ran);
}

TEST_F(FacebookClientTest, ObserverSeesCallsAndTheCompletion)
{
    std::vector<std::string> calls;
    // Installed before the client is built so that the Init call is seen too.
    engine::ServiceObserver::Set([&](const engine::ServiceCall& call) {
        EXPECT_EQ(call.Service, c_Service);
        calls.push_back(std::string(call.Call) + " " + std::string(call.Arguments));
    });
    FacebookClient client(DataFolder());
    client.Init({});
    ServiceDispatcher::Pump();
    client.LogAppEvent("level_start", std::nullopt, {{"fb_level", std::string("level3")}});
    // InitComplete comes from the Pump, hence its place between the two calls. Arguments are
    // compact JSON, and the event's missing value adds no field to them.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "Init {}",
                         "InitComplete {\"initialized\":true}",
                         "LogAppEvent {\"logEvent\":\"level_start\",\"parameters\":{\"fb_level\":\"level3\"}}",
                     }));
}
