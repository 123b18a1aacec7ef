/*
 * Checks how the manager component drives the analytics hub through its life in a scene: creation,
 * a duplicate, and application pause and resume. Each test adds the component to an object in a
 * private engine, which sets up the hub at once. Two records are compared: `m_hubCalls` holds the
 * names of calls made on the hub, and `m_calls` holds what the service clients were asked to do.
 * Configuration and observer are static state, so they are set before a test and put back after
 * it.
 */
#include "analytics/AnalyticsManager.h"

#include "analytics/Analytics.h"
#include "engine/scene/Engine.h"
#include "engine/services/ServiceDispatcher.h"
#include "support/AnalyticsFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using Torvel::Analytics::Analytics;
using Torvel::Analytics::HubCall;
using Vexa::Core::AnalyticsManager;

namespace
{
    class AnalyticsManagerTest : public spellsling::test::AnalyticsFixture
    {
    protected:
        void SetUp() override
        {
            AnalyticsFixture::SetUp();
            // The configuration has to be in place before a test adds the component, because
            // adding it already runs the hub's setup.
            AnalyticsManager::SetConfig(Config());
            Analytics::SetObserver([this](const HubCall& call) { m_hubCalls.emplace_back(call.Call); });
        }
        void TearDown() override
        {
            // The observer captures this fixture, so it is removed before the fixture goes away.
            Analytics::SetObserver({});
            AnalyticsManager::SetConfig({});
            AnalyticsFixture::TearDown();
        }

        // As a member it is destroyed after `TearDown`, so a manager still in its scene outlives
        // the reset of the configuration.
        engine::Engine m_engine;
        std::vector<std::string> m_hubCalls;
    };
}

TEST_F(AnalyticsManagerTest, CreationSetsUpTheThreeEnginesInOrderWithConsentGranted)
{
    // Recording starts before the component is added, since the calls expected below are made
    // while it is being added.
    ObserveCalls();
    m_engine.GetScene().CreateGameObject("Analytics")->AddComponent<AnalyticsManager>();
    EXPECT_EQ(Analytics::Instance().EngineCount(), 3u);
    EXPECT_EQ(m_hubCalls, (std::vector<std::string>{"Setup"}));
    EXPECT_EQ(m_calls, (std::vector<std::string>{
                           "game_analytics Initialize {\"build\":\"0.1.0\"}",
                           "game_analytics SetEnabledEventSubmission {\"enabled\":true}",
                           "facebook_analytics Init {}",
                           "firebase_analytics CheckAndFixDependenciesAsync {}",
                       }));

    // The Facebook engine tracks the app's activation.
    m_calls.clear();
    // Facebook and Firebase finish starting on a pumped frame, so their consent calls show up only
    // now.
    spellsling::test::PumpFrames(1);
    EXPECT_TRUE(Called("facebook_analytics ActivateApp"));
    EXPECT_TRUE(Called("facebook_analytics SetAdvertiserIdCollectionEnabled {\"enabled\":true}"));
    EXPECT_TRUE(Called("firebase_analytics SetAnalyticsCollectionEnabled {\"enabled\":true}"));
}

TEST_F(AnalyticsManagerTest, DuplicateManagerDoesNotRegisterTheEnginesTwice)
{
    m_engine.GetScene().CreateGameObject("First")->AddComponent<AnalyticsManager>();
    auto* second = m_engine.GetScene().CreateGameObject("Second");
    second->AddComponent<AnalyticsManager>();
    EXPECT_EQ(Analytics::Instance().EngineCount(), 3u);
    // The handle is taken while the second object is alive; after the tick it tests false if the
    // object was destroyed, where the raw pointer would tell nothing.
    engine::Ref<engine::GameObject> handle(second);
    m_engine.Tick(1.0f / 60);
    EXPECT_FALSE(handle);
}

TEST_F(AnalyticsManagerTest, ResumeReachesTheHubAndPauseDoesNot)
{
    m_engine.GetScene().CreateGameObject("Analytics")->AddComponent<AnalyticsManager>();
    m_engine.Tick(1.0f / 60);
    // Drops the `Setup` entry from creation, so that the lists below hold only what pause and
    // resume cause.
    m_hubCalls.clear();
    m_engine.SendApplicationPause(true);
    EXPECT_TRUE(m_hubCalls.empty());
    m_engine.SendApplicationPause(false);
    EXPECT_EQ(m_hubCalls, (std::vector<std::string>{"OnResume"}));
}
