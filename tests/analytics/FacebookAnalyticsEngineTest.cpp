/*
 * Checks when the Facebook engine becomes ready and what it sends before, at and after that point.
 * Initialisation is asynchronous: `Setup` or a resume starts it, and `ServiceDispatcher::Pump`
 * delivers the outcome, so the tests look at state on both sides of a pump. The ids reported
 * through `Ready()` collect in `m_ready`, and the events sent are read back from the service's
 * records. Failures are switched on by service name to cover a start that does not succeed.
 */
#include "analytics/FacebookAnalyticsEngine.h"

#include "analytics/support/AnalyticsFixture.h"

#include <gtest/gtest.h>

using engine::LogLevel;
using engine::ServiceDispatcher;
using Torvel::Analytics::Consent;
using Torvel::Analytics::Facebook::FacebookAnalyticsEngine;

namespace
{
    constexpr const char* c_Service = "facebook_analytics";
    constexpr const char* c_InitWarning = "Failed to Initialize the Facebook SDK";

    class FacebookAnalyticsEngineTest : public spellsling::test::AnalyticsFixture
    {
    protected:
        // Reads the event name out of each record of this service, in record order, so tests can
        // compare the whole sequence at once.
        std::vector<std::string> EventNames() const
        {
            std::vector<std::string> names;
            for (const auto& record : Records(c_Service))
                names.push_back(spellsling::test::CustomEvent(record)["_eventName"]);
            return names;
        }
    };
}

// The level start for "level3" comes before the pump and the one for "level4" after it, which
// shows where logging begins.
TEST_F(FacebookAnalyticsEngineTest, BecomesReadyOnALaterFrameWithConsentAndAnActivation)
{
    FacebookAnalyticsEngine engine(true, Config());
    engine.Setup(Consent::Agree, Ready());
    EXPECT_TRUE(m_ready.empty());
    engine.LogLevelStart("level", "level3", {});

    ServiceDispatcher::Pump();
    EXPECT_EQ(m_ready, (std::vector<std::string>{"facebook_analytics"}));
    EXPECT_TRUE(engine.Client().IsAdvertiserIdCollectionEnabled());
    engine.LogLevelStart("level", "level4", {});
    // The start logged before readiness is dropped, not queued.
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"fb_mobile_activate_app", "level_start"}));
    // Index 0 is the activation, so index 1 is the level start.
    EXPECT_EQ(spellsling::test::AppEventParameters(Records(c_Service)[1])["fb_level"], "level4");
}

// With the flag false, neither becoming ready nor a resume sends an activation, though the engine
// still reports ready.
TEST_F(FacebookAnalyticsEngineTest, WithoutActivationTrackingReportsNoActivation)
{
    FacebookAnalyticsEngine engine(false, Config());
    engine.Setup(Consent::Agree, Ready());
    ServiceDispatcher::Pump();
    engine.OnResume();
    EXPECT_EQ(m_ready.size(), 1u);
    EXPECT_TRUE(EventNames().empty());
}

TEST_F(FacebookAnalyticsEngineTest, SetupOnAnInitialisedClientCompletesAtOnce)
{
    FacebookAnalyticsEngine engine(true, Config());
    // No callback here, so the id found in `m_ready` later can only come from the second `Setup`.
    engine.Setup(Consent::Agree, {});
    ServiceDispatcher::Pump();
    ASSERT_TRUE(engine.Client().IsInitialized());

    engine.Setup(Consent::Disagree, Ready());
    // No pump lies between the second `Setup` and this check: the client is already initialised,
    // so completion comes inside the call.
    EXPECT_EQ(m_ready, (std::vector<std::string>{"facebook_analytics"}));
    EXPECT_FALSE(engine.Client().IsAdvertiserIdCollectionEnabled());
    // One activation for each `Setup`; the second is sent even though its consent is `Disagree`.
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"fb_mobile_activate_app", "fb_mobile_activate_app"}));
    engine.LogLevelStart("level", "level3", {});
    EXPECT_EQ(EventNames().size(), 2u) << "consent Disagree was applied";
}

TEST_F(FacebookAnalyticsEngineTest, ResumeOfAReadyEngineReportsAnActivation)
{
    FacebookAnalyticsEngine engine(true, Config());
    engine.Setup(Consent::Agree, {});
    ServiceDispatcher::Pump();
    engine.OnResume();
    engine.OnResume();
    // One activation from becoming ready and one for each of the two resumes make three.
    EXPECT_EQ(EventNames(), (std::vector<std::string>(3, "fb_mobile_activate_app")));
}

TEST_F(FacebookAnalyticsEngineTest, FailedInitialisationWarnsAndNeverCompletes)
{
    // An assertion, because the rest of the test means nothing unless the service really is set to
    // fail.
    ASSERT_TRUE(engine::ServiceFailures::SetFailing(c_Service));
    FacebookAnalyticsEngine engine(true, Config());
    engine.Setup(Consent::Agree, Ready());
    // The failure, too, is delivered by the pump, so nothing is logged yet.
    EXPECT_FALSE(m_log.Contains(c_InitWarning));
    ServiceDispatcher::Pump();

    EXPECT_TRUE(m_log.Contains(c_InitWarning, LogLevel::Warning));
    EXPECT_TRUE(m_ready.empty());
    engine.LogLevelStart("level", "level3", {});
    engine.LogLevelEnd(true, "level", "level3", {}, std::nullopt);
    EXPECT_TRUE(EventNames().empty());
}

// A later resume may initialise the client and report an activation, but consent stays off.
TEST_F(FacebookAnalyticsEngineTest, ResumeAfterAFailedStartInitialisesWithoutApplyingConsent)
{
    ASSERT_TRUE(engine::ServiceFailures::SetFailing(c_Service));
    FacebookAnalyticsEngine engine(true, Config());
    engine.Setup(Consent::Agree, Ready());
    ServiceDispatcher::Pump();
    // The service works again from here, so the resume below can succeed where `Setup` did not.
    engine::ServiceFailures::Clear();

    engine.OnResume();
    // A resume only starts the initialisation; the next pump completes it.
    EXPECT_FALSE(engine.Client().IsInitialized());
    ServiceDispatcher::Pump();
    EXPECT_TRUE(engine.Client().IsInitialized());
    EXPECT_TRUE(m_ready.empty());
    engine.LogLevelStart("level", "level3", {});
    // The level start is missing because consent was never applied, and the ready callback given
    // to `Setup` has not been called either.
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"fb_mobile_activate_app"}));
}

TEST_F(FacebookAnalyticsEngineTest, ResumeWhileStillFailingWarnsAgain)
{
    ASSERT_TRUE(engine::ServiceFailures::SetFailing(c_Service));
    FacebookAnalyticsEngine engine(true, Config());
    engine.Setup(Consent::Agree, Ready());
    ServiceDispatcher::Pump();
    engine.OnResume();
    ServiceDispatcher::Pump();
    int warnings = 0;
    // Compares the whole text, and each match adds 1: one warning from `Setup` and one from the
    // resume make the 2 expected below.
    for (const auto& line : m_log.Lines())
        warnings += line.Text == c_InitWarning;
    EXPECT_EQ(warnings, 2);
    EXPECT_TRUE(EventNames().empty());
}
