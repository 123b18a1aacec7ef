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
            AnalyticsManager::SetConfig(Config());
            Analytics::SetObserver([this](const HubCall& call) { m_hubCalls.emplace_back(call.Call); });
        }
        void TearDown() override
        {
            Analytics::SetObserver({});
            AnalyticsManager::SetConfig({});
            AnalyticsFixture::TearDown();
        }

        engine::Engine m_engine;
        std::vector<std::string> m_hubCalls;
    };
}

TEST_F(AnalyticsManagerTest, CreationSetsUpTheThreeEnginesInOrder)
{
    m_engine.GetScene().CreateGameObject("Analytics")->AddComponent<AnalyticsManager>();
    EXPECT_EQ(Analytics::Instance().EngineCount(), 3u);
    EXPECT_EQ(m_hubCalls, (std::vector<std::string>{"Setup"}));
}

TEST_F(AnalyticsManagerTest, DuplicateManagerDoesNotRegisterTheEnginesTwice)
{
    m_engine.GetScene().CreateGameObject("First")->AddComponent<AnalyticsManager>();
    auto* second = m_engine.GetScene().CreateGameObject("Second");
    second->AddComponent<AnalyticsManager>();
    EXPECT_EQ(Analytics::Instance().EngineCount(), 3u);
    engine::Ref<engine::GameObject> handle(second);
    m_engine.Tick(1.0f / 60);
    EXPECT_FALSE(handle);
}

TEST_F(AnalyticsManagerTest, ResumeReachesTheHubAndPauseDoesNot)
{
    m_engine.GetScene().CreateGameObject("Analytics")->AddComponent<AnalyticsManager>();
    m_engine.Tick(1.0f / 60);
    m_hubCalls.clear();
    m_engine.SendApplicationPause(true);
    EXPECT_TRUE(m_hubCalls.empty());
    m_engine.SendApplicationPause(false);
    EXPECT_EQ(m_hubCalls, (std::vector<std::string>{"OnResume"}));
}
