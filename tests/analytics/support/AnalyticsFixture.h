#pragma once

// Test support for the analytics suites: a fresh hub and services over a temporary data folder.

#include "analytics/Analytics.h"
#include "analytics/AnalyticsConfig.h"

#include "engine/services/support/ServiceTestFolder.h"

#include <string>
#include <vector>

namespace spellsling::test
{
    class AnalyticsFixture : public ServiceTest
    {
    protected:
        void SetUp() override
        {
            ServiceTest::SetUp();
            Torvel::Analytics::Analytics::ResetForTests();
        }
        void TearDown() override
        {
            Torvel::Analytics::Analytics::ResetForTests();
            ServiceTest::TearDown();
        }

        Torvel::Analytics::AnalyticsConfig Config() const
        {
            Torvel::Analytics::AnalyticsConfig config;
            config.DataFolder = DataFolder();
            return config;
        }

        /// Records every client call as "service Call arguments".
        void ObserveCalls()
        {
            engine::ServiceObserver::Set([this](const engine::ServiceCall& call) {
                m_calls.push_back(std::string(call.Service) + " " + std::string(call.Call) + " " +
                                  std::string(call.Arguments));
            });
        }

        /// True when some observed call starts with `prefix`.
        bool Called(const std::string& prefix) const
        {
            for (const std::string& call : m_calls)
            {
                if (call.rfind(prefix, 0) == 0)
                    return true;
            }
            return false;
        }

        /// A completion callback that collects the ids reported ready into `m_ready`.
        Torvel::Analytics::IAnalyticsEngine::InitializationCallback Ready()
        {
            return [this](const std::string& id) { m_ready.push_back(id); };
        }

        std::vector<std::string> m_calls;
        std::vector<std::string> m_ready;
    };
}
