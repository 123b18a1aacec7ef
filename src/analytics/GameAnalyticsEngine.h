#pragma once

#include "analytics/AnalyticsConfig.h"
#include "analytics/IAnalyticsEngine.h"
#include "engine/services/GameAnalyticsClient.h"

namespace Torvel::Analytics::GameAnalytics
{
    /// Reports levels to GameAnalytics as progression events whose parts are the given world, level
    /// and sublevel. Ready at once, inside `Setup`; consent maps onto the client's event submission,
    /// and the engine passes every event on regardless.
    class GameAnalyticsEngine : public IAnalyticsEngine
    {
    public:
        /// The id reported when the service is ready.
        static constexpr const char* c_Id = "game_analytics";

        explicit GameAnalyticsEngine(const AnalyticsConfig& config = {});

        void Setup(Consent consent, InitializationCallback onInitializationComplete) override;
        void OnResume() override;
        void SetAnalyticsConsent(Consent consent) override;
        void LogLevelStart(std::string_view world, std::string_view level, std::string_view sublevel) override;
        void LogLevelEnd(bool success, std::string_view world, std::string_view level, std::string_view sublevel,
                         std::optional<int> score) override;

        /// The service client, for the start-up and for tests.
        const engine::GameAnalyticsClient& Client() const { return m_client; }

    private:
        void SendProgression(engine::ProgressionStatus status, std::string_view world, std::string_view level,
                             std::string_view sublevel, std::optional<int> score);

        engine::GameAnalyticsSettings m_settings;
        engine::GameAnalyticsClient m_client;
    };
}
