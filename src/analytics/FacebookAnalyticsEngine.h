#pragma once

#include "analytics/AnalyticsConfig.h"
#include "analytics/IAnalyticsEngine.h"
#include "engine/services/FacebookClient.h"

namespace Torvel::Analytics::Facebook
{
    /// Reports levels to Facebook app events ("level_start", "fb_mobile_level_achieved"). Ready once
    /// the client reports itself initialised, which happens on a later frame; events are sent only
    /// while consent holds, and consent is applied only after a successful initialisation.
    class FacebookAnalyticsEngine : public IAnalyticsEngine
    {
    public:
        /// The id reported when the service is ready.
        static constexpr const char* c_Id = "facebook_analytics";

        /// `trackActivateApp`: report an app activation at initialisation and at every resume.
        explicit FacebookAnalyticsEngine(bool trackActivateApp, const AnalyticsConfig& config = {});

        void Setup(Consent consent, InitializationCallback onInitializationComplete) override;
        void OnResume() override;
        void SetAnalyticsConsent(Consent consent) override;
        void LogLevelStart(std::string_view world, std::string_view level, std::string_view sublevel) override;
        void LogLevelEnd(bool success, std::string_view world, std::string_view level, std::string_view sublevel,
                         std::optional<int> score) override;

        /// The service client, for the start-up and for tests.
        const engine::FacebookClient& Client() const { return m_client; }

    private:
        void InitCallback(InitializationCallback onInitializationComplete);

        bool _userConsent = false;
        bool _shouldTrackActivateApp;
        engine::FacebookClient m_client;
        /// An event's parameters, the list kept from one event to the next.
        engine::AppEventParameters m_parameters;
    };
}
