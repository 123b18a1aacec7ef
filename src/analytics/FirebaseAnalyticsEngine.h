#pragma once

#include "analytics/AnalyticsConfig.h"
#include "analytics/IAnalyticsEngine.h"
#include "engine/services/FirebaseClient.h"

namespace Torvel::Analytics::Firebase
{
    /// Reports levels to Firebase Analytics with the client's predefined level events. Ready once the
    /// dependency check, delivered on a later frame, finds everything available; a failed check is
    /// not retried, and events before readiness are dropped. Consent maps onto the client's
    /// analytics collection.
    class FirebaseAnalyticsEngine : public IAnalyticsEngine
    {
    public:
        /// The id reported when the service is ready.
        static constexpr const char* c_Id = "firebase_analytics";

        explicit FirebaseAnalyticsEngine(const AnalyticsConfig& config = {});

        void Setup(Consent consent, InitializationCallback onInitializationComplete) override;
        void OnResume() override;
        void SetAnalyticsConsent(Consent consent) override;
        void LogLevelStart(std::string_view world, std::string_view level, std::string_view sublevel) override;
        void LogLevelEnd(bool success, std::string_view world, std::string_view level, std::string_view sublevel,
                         std::optional<int> score) override;

        /// The service client, for the start-up and for tests.
        const engine::FirebaseClient& Client() const { return m_client; }
        /// True once the dependency check succeeded.
        bool IsReadyToUse() const { return _isReadyToUse; }

    private:
        const engine::FirebaseApp* _firebaseApp = nullptr;
        bool _isReadyToUse = false;
        engine::FirebaseClient m_client;
        /// An event's parameters, the list kept from one event to the next.
        std::vector<engine::FirebaseParameter> m_parameters;
    };
}
