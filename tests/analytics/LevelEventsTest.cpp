/*
 * Sends level starts and ends through the static Analytics hub and compares what the
 * GameAnalytics, Facebook and Firebase engines write to their outboxes. ReadyHub hands the three
 * engines to the hub, keeps raw pointers to them and pumps until they have reported ready;
 * StableRecords() and Events() then cut the records down to the parts that can be compared
 * exactly. Two parameterised suites build on it, one over the values of a level call and one over
 * consent. The tests call StartServices() first, since it is what gives the hub its engines.
 */
#include "analytics/Analytics.h"
#include "analytics/FacebookAnalyticsEngine.h"
#include "analytics/FirebaseAnalyticsEngine.h"
#include "analytics/GameAnalyticsEngine.h"

#include "analytics/support/AnalyticsFixture.h"

#include <gtest/gtest.h>

#include <optional>

using nlohmann::json;
using Torvel::Analytics::Analytics;
using Torvel::Analytics::Consent;
using Torvel::Analytics::IAnalyticsEngine;
using Torvel::Analytics::Facebook::FacebookAnalyticsEngine;
using Torvel::Analytics::Firebase::FirebaseAnalyticsEngine;
using Torvel::Analytics::GameAnalytics::GameAnalyticsEngine;

namespace
{
    // These ids name the outboxes and select the branch taken in StableRecords(), Events() and
    // VaryingFields().
    constexpr const char* c_GameAnalytics = "game_analytics";
    constexpr const char* c_Facebook = "facebook_analytics";
    constexpr const char* c_Firebase = "firebase_analytics";

    /// The three engines as the game's start-up builds them, set up through the hub and pumped
    /// until every service is ready.
    class ReadyHub : public spellsling::test::AnalyticsFixture
    {
    protected:
        void StartServices(Consent consent)
        {
            auto gameAnalytics = std::make_unique<GameAnalyticsEngine>(Config());
            auto facebook = std::make_unique<FacebookAnalyticsEngine>(true, Config());
            auto firebase = std::make_unique<FirebaseAnalyticsEngine>(Config());
            // Raw pointers are taken while the unique_ptrs still hold the engines; after the moves
            // below get() would return null. Ownership goes to the vector and on into
            // Analytics::Setup(), so these pointers must not be deleted.
            m_gameAnalytics = gameAnalytics.get();
            m_facebook = facebook.get();
            m_firebase = firebase.get();
            std::vector<std::unique_ptr<IAnalyticsEngine>> engines;
            engines.push_back(std::move(gameAnalytics));
            engines.push_back(std::move(facebook));
            engines.push_back(std::move(firebase));
            // The callback captures this local by reference, so the three reports have to arrive
            // within this method, which the pumping below sees to.
            std::vector<std::string> ready;
            Analytics::Setup(consent, std::move(engines), [&](const std::string& id) { ready.push_back(id); });
            // GameAnalytics reports inside Setup() and Firebase on a pumped frame; the count
            // confirms that two frames are enough for the three. A failed assertion returns from
            // this method alone, and the calling test goes on.
            spellsling::test::PumpFrames(2);
            ASSERT_EQ(ready.size(), 3u);
        }

        /// The outbox records without the fields that vary from run to run (time stamps, ids),
        /// after checking that those are there.
        std::vector<json> StableRecords(const char* service) const
        {
            std::vector<json> records = Records(service);
            // The session's opening and closing records are the client's own (its tests cover them).
            if (service == std::string(c_GameAnalytics))
                records = spellsling::test::OfCategory(records, "progression");
            for (json& r : records)
            {
                for (const char* varying : VaryingFields(service))
                {
                    // Presence is checked before erasing, because erase() of a key that is not
                    // there is silent and a record that lost the field would otherwise pass.
                    EXPECT_TRUE(r.contains(varying)) << service << " record lacks " << varying << ": " << r;
                    r.erase(varying);
                }
                // Sent only while its collection is on, which consent decides.
                r.erase("advertiser_id");
                if (service == std::string(c_Facebook))
                {
                    // Both envelope fields are checked here because the assignment that follows
                    // discards them: the record shrinks to its event name and parameters.
                    EXPECT_EQ(r["event"], "CUSTOM_APP_EVENTS") << r;
                    EXPECT_EQ(r["application_tracking_enabled"], 1) << r;
                    // The right-hand side is built completely from the old record before the
                    // assignment replaces it.
                    r = {{"_eventName", spellsling::test::CustomEvent(r)["_eventName"]},
                         {"parameters", spellsling::test::AppEventParameters(r)}};
                }
                // The raw params hold more than the game's values, so the helper's result replaces
                // them; the expected records then list just what the game gave.
                if (service == std::string(c_Firebase))
                    r["events"][0]["params"] = spellsling::test::EventParameters(r);
            }
            return records;
        }

        /// The records' event payloads: the progression fields, the app event's name and
        /// parameters, the measurement event.
        std::vector<json> Events(const char* service) const
        {
            std::vector<json> events;
            for (const json& r : StableRecords(service))
            {
                // One side is made a std::string, because comparing two const char* would compare
                // addresses and not text.
                if (service == std::string(c_GameAnalytics))
                {
                    json e = {{"event_id", r["event_id"]}};
                    // Copied only when present, so that no score and a score of 0 stay different:
                    // "Fail:level:level3" comes without the field, "Fail:boss" with 0.
                    if (r.contains("score"))
                        e["score"] = r["score"];
                    events.push_back(e);
                }
                else if (service == std::string(c_Facebook))
                {
                    // StableRecords() has already reduced these to "_eventName" and "parameters".
                    events.push_back(r);
                }
                else
                {
                    events.push_back(r["events"][0]);
                }
            }
            return events;
        }

        // A field listed here must be in each record StableRecords() keeps for that service, or
        // its presence check fails. A field that is there only under some consent, such as
        // "advertiser_id", does not belong in the list and is erased separately.
        static std::vector<const char*> VaryingFields(const std::string& service)
        {
            if (service == c_GameAnalytics)
                return {"user_id", "session_id", "client_ts", "os_version", "manufacturer", "device"};
            if (service == c_Facebook)
                return {"anon_id", "advertiser_tracking_enabled"};
            return {"app_instance_id", "timestamp_micros"};
        }

        // Non-owning; null until StartServices() has run.
        GameAnalyticsEngine* m_gameAnalytics = nullptr;
        FacebookAnalyticsEngine* m_facebook = nullptr;
        FirebaseAnalyticsEngine* m_firebase = nullptr;
    };
}

// What the game sends for level 3: world "level", level "level3", no sublevel, no score.
TEST_F(ReadyHub, LevelThreeStartAndEndsReachEachServiceInItsOwnFormat)
{
    StartServices(Consent::Agree);
    Analytics::LogLevelStart("level", "level3", {});
    Analytics::LogLevelEnd(true, "level", "level3", {});
    Analytics::LogLevelEnd(false, "level", "level3", {});

    // Once the varying fields are gone, these annotations plus the category and event id must make
    // up the whole record, since the comparison below is exact.
    json gameAnnotations = {{"v", 2}, {"session_num", 1}, {"platform", "linux"}, {"build", "0.1.0"},
                            {"sdk_version", "rest api v2"}};
    std::vector<json> expectedGameAnalytics;
    // The event id joins the status and the given names with colons. A start gives
    // "Start:level:level3"; for an end the success flag picks "Complete" or "Fail".
    for (const char* id : {"Start:level:level3", "Complete:level:level3", "Fail:level:level3"})
    {
        json record = gameAnnotations;
        record["category"] = "progression";
        record["event_id"] = id;
        expectedGameAnalytics.push_back(record);
    }
    EXPECT_EQ(StableRecords(c_GameAnalytics), expectedGameAnalytics);

    // StableRecords() erases "advertiser_id" without checking it, so its presence under
    // Consent::Agree is checked here on the raw records.
    for (const json& record : Records(c_Facebook))
        EXPECT_TRUE(record.contains("advertiser_id")) << record;
    EXPECT_EQ(StableRecords(c_Facebook),
              (std::vector<json>{
                  {{"_eventName", "fb_mobile_activate_app"}, {"parameters", json::object()}},
                  {{"_eventName", "level_start"}, {"parameters", {{"world", "level"}, {"fb_level", "level3"}}}},
                  {{"_eventName", "fb_mobile_level_achieved"},
                   {"parameters", {{"fb_success", true}, {"world", "level"}, {"fb_level", "level3"}}}},
                  {{"_eventName", "fb_mobile_level_achieved"},
                   {"parameters", {{"fb_success", false}, {"world", "level"}, {"fb_level", "level3"}}}},
              }));

    // json::array() forces a one-element array, where a bare brace list would be left to the
    // library's deduction.
    auto measurement = [](json event) { return json{{"events", json::array({std::move(event)})}}; };
    // Firebase gets the success flag as the text "True" or "False" and the level as "level_name",
    // where Facebook gets a JSON boolean and "fb_level".
    EXPECT_EQ(StableRecords(c_Firebase),
              (std::vector<json>{
                  measurement({{"name", "level_start"}, {"params", {{"world", "level"}, {"level_name", "level3"}}}}),
                  measurement({{"name", "level_end"},
                               {"params", {{"success", "True"}, {"world", "level"}, {"level_name", "level3"}}}}),
                  measurement({{"name", "level_end"},
                               {"params", {{"success", "False"}, {"world", "level"}, {"level_name", "level3"}}}}),
              }));
}

// Works on the outbox lines as text, because nlohmann::json sorts an object's keys when it parses
// and would hide the order in which they were written.
TEST_F(ReadyHub, ParametersKeepTheOrderTheServicesAreGiven)
{
    StartServices(Consent::Agree);
    Analytics::LogLevelEnd(true, "w", "l", "s", 7);
    auto facebook = spellsling::test::ReadLines(spellsling::test::OutboxOf(DataFolder(), c_Facebook));
    auto firebase = spellsling::test::ReadLines(spellsling::test::OutboxOf(DataFolder(), c_Firebase));
    // Facebook's first line is its activation, so the level end is at index 1; Firebase has the
    // level end alone.
    ASSERT_EQ(facebook.size(), 2u);
    ASSERT_EQ(firebase.size(), 1u);
    // The closing brace right after the score shows that nothing follows it here. Firebase's
    // fragment ends in a comma instead, as its params go on after the game's values.
    EXPECT_NE(facebook[1].find("\"fb_success\":true,\"world\":\"w\",\"fb_level\":\"l\",\"sublevel\":\"s\",\"score\":7}"),
              std::string::npos)
        << facebook[1];
    EXPECT_NE(firebase[0].find("{\"success\":\"True\",\"world\":\"w\",\"level_name\":\"l\",\"sublevel\":\"s\",\"score\":7,"),
              std::string::npos)
        << firebase[0];
}

// ---------------------------------------------------------------------------------------------
// One level call, and what each service receives for it.

struct LevelCase
{
    // Becomes part of the GoogleTest name, so it must be unique in the suite and made of letters
    // and digits.
    const char* Name;
    // Chooses LogLevelEnd over LogLevelStart; a start uses neither Success nor Score.
    bool End;
    bool Success;
    const char* World;
    const char* Level;
    const char* Sublevel;
    // No value means that no score is sent; 0 is a score like another and must arrive.
    std::optional<int> Score;
    // What Events() has to return for each service. The Facebook list leaves out the activation,
    // which the test takes off before comparing.
    std::vector<json> GameAnalytics;
    std::vector<json> Facebook;
    std::vector<json> Firebase;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of its raw bytes.
void PrintTo(const LevelCase& c, std::ostream* out) { *out << c.Name; }

class LevelEvents : public ReadyHub, public ::testing::WithParamInterface<LevelCase>
{
};

// The lists are compared whole, so an event or parameter that was not asked for fails the test
// just as a lost one does.
TEST_P(LevelEvents, EachServiceGetsOnlyTheValuesGiven)
{
    const LevelCase& c = GetParam();
    StartServices(Consent::Agree);
    // A null string is a value not given, as is an empty one.
    auto given = [](const char* value) { return value ? std::string_view(value) : std::string_view(); };
    // given() is needed because constructing a std::string_view from a null pointer is undefined
    // behaviour.
    if (c.End)
        Analytics::LogLevelEnd(c.Success, given(c.World), given(c.Level), given(c.Sublevel), c.Score);
    else
        Analytics::LogLevelStart(given(c.World), given(c.Level), given(c.Sublevel));

    std::vector<json> facebook = Events(c_Facebook);
    // The activation does not come from the level call, so it is checked as the first event and
    // then removed. Without this assertion front() and erase() could run on an empty vector.
    ASSERT_FALSE(facebook.empty());
    EXPECT_EQ(facebook.front()["_eventName"], "fb_mobile_activate_app");
    facebook.erase(facebook.begin());

    EXPECT_EQ(Events(c_GameAnalytics), c.GameAnalytics);
    EXPECT_EQ(facebook, c.Facebook);
    EXPECT_EQ(Events(c_Firebase), c.Firebase);
}

// GameAnalytics builds its id from the names given and sends nothing when there are none, while
// Facebook and Firebase still send the event. An end with just the sublevel "boss" gives
// "Fail:boss"; a won end with no names gives GameAnalytics no event, Facebook {"fb_success": true}
// and Firebase {"success": "True"}.
INSTANTIATE_TEST_SUITE_P(
    Calls, LevelEvents,
    ::testing::Values(
        LevelCase{"StartWithoutWorldAndEmptySublevel", false, false, nullptr, "level3", "", std::nullopt,
                  {{{"event_id", "Start:level3"}}},
                  {{{"_eventName", "level_start"}, {"parameters", {{"fb_level", "level3"}}}}},
                  {{{"name", "level_start"}, {"params", {{"level_name", "level3"}}}}}},
        LevelCase{"StartWithNothingGiven", false, false, "", "", "", std::nullopt,
                  {},
                  {{{"_eventName", "level_start"}, {"parameters", json::object()}}},
                  {{{"name", "level_start"}, {"params", json::object()}}}},
        LevelCase{"StartWithAllThree", false, false, "w", "l", "s", std::nullopt,
                  {{{"event_id", "Start:w:l:s"}}},
                  {{{"_eventName", "level_start"}, {"parameters", {{"world", "w"}, {"fb_level", "l"}, {"sublevel", "s"}}}}},
                  {{{"name", "level_start"}, {"params", {{"world", "w"}, {"level_name", "l"}, {"sublevel", "s"}}}}}},
        LevelCase{"EndWonWithScore", true, true, "level", "level3", nullptr, 120,
                  {{{"event_id", "Complete:level:level3"}, {"score", 120}}},
                  {{{"_eventName", "fb_mobile_level_achieved"},
                    {"parameters", {{"fb_success", true}, {"world", "level"}, {"fb_level", "level3"}, {"score", 120}}}}},
                  {{{"name", "level_end"},
                    {"params", {{"success", "True"}, {"world", "level"}, {"level_name", "level3"}, {"score", 120}}}}}},
        LevelCase{"EndLostWithoutScore", true, false, "level", "level3", nullptr, std::nullopt,
                  {{{"event_id", "Fail:level:level3"}}},
                  {{{"_eventName", "fb_mobile_level_achieved"},
                    {"parameters", {{"fb_success", false}, {"world", "level"}, {"fb_level", "level3"}}}}},
                  {{{"name", "level_end"}, {"params", {{"success", "False"}, {"world", "level"}, {"level_name", "level3"}}}}}},
        LevelCase{"EndWithNothingGivenKeepsTheSuccessFlag", true, true, nullptr, "", nullptr, std::nullopt,
                  {},
                  {{{"_eventName", "fb_mobile_level_achieved"}, {"parameters", {{"fb_success", true}}}}},
                  {{{"name", "level_end"}, {"params", {{"success", "True"}}}}}},
        LevelCase{"EndWithOnlySublevelAndAScoreOfZero", true, false, "", "", "boss", 0,
                  {{{"event_id", "Fail:boss"}, {"score", 0}}},
                  {{{"_eventName", "fb_mobile_level_achieved"},
                    {"parameters", {{"fb_success", false}, {"sublevel", "boss"}, {"score", 0}}}}},
                  {{{"name", "level_end"}, {"params", {{"success", "False"}, {"sublevel", "boss"}, {"score", 0}}}}}}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------------------------
// Consent, applied by the hub once each service is ready.

struct ConsentCase
{
    Consent Value;
    // The expected state of the three collection switches, and whether a level start is recorded.
    bool Collects;
};

void PrintTo(const ConsentCase& c, std::ostream* out) { *out << static_cast<int>(c.Value); }

class ConsentThroughTheHub : public ReadyHub, public ::testing::WithParamInterface<ConsentCase>
{
};

TEST_P(ConsentThroughTheHub, SwitchesEveryServicesCollection)
{
    StartServices(GetParam().Value);
    // Set after start-up, so Called() sees what the level start causes and not the calls made
    // while initialising.
    ObserveCalls();
    Analytics::LogLevelStart("level", "level3", {});

    const bool collects = GetParam().Collects;
    EXPECT_EQ(m_gameAnalytics->Client().IsEventSubmissionEnabled(), collects);
    EXPECT_EQ(m_facebook->Client().IsAdvertiserIdCollectionEnabled(), collects);
    EXPECT_EQ(m_firebase->Client().IsAnalyticsCollectionEnabled(), collects);

    // GameAnalytics and Firebase pass the event on and their clients drop it; Facebook drops it itself.
    EXPECT_TRUE(Called("game_analytics NewProgressionEvent"));
    EXPECT_TRUE(Called("firebase_analytics LogEvent"));
    EXPECT_EQ(Called("facebook_analytics LogAppEvent"), collects);
    // Without consent the call above is still observed, yet no event reaches the outbox.
    // Facebook's count is one higher because of its activation: 2 with consent, 1 without.
    EXPECT_EQ(Events(c_GameAnalytics).size(), collects ? 1u : 0u);
    EXPECT_EQ(Events(c_Firebase).size(), collects ? 1u : 0u);
    // The activation at initialisation does not depend on consent.
    EXPECT_EQ(Events(c_Facebook).size(), collects ? 2u : 1u);
}

// Unknown counts as collecting; just an explicit Disagree switches the clients off.
INSTANTIATE_TEST_SUITE_P(Values, ConsentThroughTheHub,
                         ::testing::Values(ConsentCase{Consent::Unknown, true}, ConsentCase{Consent::Disagree, false},
                                           ConsentCase{Consent::Agree, true}),
                         [](const auto& info) {
                             // Whatever is neither Unknown nor Agree is named "Disagree", so a
                             // further enum value needs its own branch here, or two cases would
                             // share a name, which GoogleTest refuses.
                             return std::string(info.param.Value == Consent::Unknown    ? "Unknown"
                                                : info.param.Value == Consent::Agree ? "Agree"
                                                                                     : "Disagree");
                         });

TEST_F(ReadyHub, DisagreeAfterReadinessStopsFacebookAndSwitchesTheOtherClientsOff)
{
    StartServices(Consent::Agree);
    // Consent is withdrawn on the engines directly, through the pointers kept by StartServices().
    // No frame is pumped afterwards, so the change has to take effect at once.
    m_gameAnalytics->SetAnalyticsConsent(Consent::Disagree);
    m_facebook->SetAnalyticsConsent(Consent::Disagree);
    m_firebase->SetAnalyticsConsent(Consent::Disagree);
    ObserveCalls();
    Analytics::LogLevelStart("level", "level3", {});
    Analytics::LogLevelEnd(true, "level", "level3", {});

    EXPECT_FALSE(m_facebook->Client().IsAdvertiserIdCollectionEnabled());
    // The bare service name is a prefix of any Facebook call, so the engine must not have reached
    // its client at all.
    EXPECT_FALSE(Called("facebook_analytics"));
    EXPECT_TRUE(Called("game_analytics NewProgressionEvent"));
    EXPECT_TRUE(Called("firebase_analytics LogEvent"));
    EXPECT_TRUE(Events(c_GameAnalytics).empty());
    EXPECT_TRUE(Events(c_Firebase).empty());
    EXPECT_EQ(Events(c_Facebook).size(), 1u) << "only the activation from the start";
}
