/*
 * Drives the Firebase engine through its start-up: Setup() leaves it not ready, and a later
 * ServiceDispatcher::Pump() delivers the result of the dependency check. The tests build an engine
 * from the fixture's Config(), call Setup(), pump, and then look at the ready callback, the log,
 * the client and the outbox. A simulated failure has to be switched on before Setup().
 */
#include "analytics/FirebaseAnalyticsEngine.h"

#include "analytics/support/AnalyticsFixture.h"

#include <gtest/gtest.h>

using engine::LogLevel;
using engine::ServiceDispatcher;
using Torvel::Analytics::Consent;
using Torvel::Analytics::Firebase::FirebaseAnalyticsEngine;

namespace
{
    constexpr const char* c_Service = "firebase_analytics";

    class FirebaseAnalyticsEngineTest : public spellsling::test::AnalyticsFixture
    {
    };
}

TEST_F(FirebaseAnalyticsEngineTest, BecomesReadyOnALaterFrameAndDropsWhatCameBefore)
{
    FirebaseAnalyticsEngine engine(Config());
    engine.Setup(Consent::Agree, Ready());
    EXPECT_FALSE(engine.IsReadyToUse());
    ObserveCalls();
    engine.LogLevelStart("level", "level2", {});
    EXPECT_FALSE(Called("firebase_analytics LogEvent")) << "not passed to the client while checking";

    ServiceDispatcher::Pump();
    EXPECT_TRUE(engine.IsReadyToUse());
    EXPECT_EQ(m_ready, (std::vector<std::string>{"firebase_analytics"}));
    engine.LogLevelStart("level", "level3", {});
    // "level2" was logged before readiness and "level3" after it, so a single record naming level3
    // shows that the early event was dropped and not queued.
    auto records = Records(c_Service);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["events"][0]["params"]["level_name"], "level3");
}

TEST_F(FirebaseAnalyticsEngineTest, SetupLeavesConsentToTheHub)
{
    FirebaseAnalyticsEngine engine(Config());
    engine.Setup(Consent::Disagree, {});
    ServiceDispatcher::Pump();
    // Disagree was passed to Setup(), yet collection is still on after the pump: the engine does
    // not apply that consent by itself.
    EXPECT_TRUE(engine.Client().IsAnalyticsCollectionEnabled());
}

TEST_F(FirebaseAnalyticsEngineTest, FailedDependencyCheckLogsTheStatusAndSendsNothingAfter)
{
    ASSERT_TRUE(engine::ServiceFailures::SetFailing(c_Service));
    FirebaseAnalyticsEngine engine(Config());
    engine.Setup(Consent::Agree, Ready());
    ServiceDispatcher::Pump();

    ASSERT_EQ(m_log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(m_log.Contains("Could not resolve all Firebase dependencies: UnavailableOther", LogLevel::Error));
    EXPECT_TRUE(m_ready.empty());
    EXPECT_FALSE(engine.IsReadyToUse());

    // Not retried: neither a resume nor later frames bring it up.
    engine::ServiceFailures::Clear();
    // The simulated failure is cleared first, so a retry would now succeed and show up as a ready
    // engine or a record.
    engine.OnResume();
    ServiceDispatcher::Pump();
    engine.LogLevelStart("level", "level3", {});
    engine.LogLevelEnd(false, "level", "level3", {}, 5);
    EXPECT_FALSE(engine.IsReadyToUse());
    EXPECT_TRUE(Records(c_Service).empty());
}
