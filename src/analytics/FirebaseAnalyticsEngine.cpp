/*
 * Turns level starts and ends into Firebase events, once a dependency check has found the service
 * available. `Setup` only starts that check; its completion sets `_isReadyToUse`, which both
 * logging methods test before they do anything. Consent does not pass through that flag: it goes
 * straight to the client's collection switch. Both logging methods refill the shared
 * `m_parameters` before they send.
 */
#include "analytics/FirebaseAnalyticsEngine.h"

#include "engine/log/Log.h"

#include <string>
#include <utility>
#include <vector>

namespace Torvel::Analytics::Firebase
{
    namespace
    {
        // Leaves out an empty value altogether, so an event never carries a blank world, level or
        // sublevel. The name and value are copied into strings, because the list outlives the
        // views passed in.
        void AddWhenGiven(std::vector<engine::FirebaseParameter>& parameters, std::string_view name,
                          std::string_view value)
        {
            if (!value.empty())
                parameters.push_back({std::string(name), std::string(value)});
        }
    }

    FirebaseAnalyticsEngine::FirebaseAnalyticsEngine(const AnalyticsConfig& config) : m_client(config.DataFolder)
    {
        // The most an event here has: success, world, level, sublevel and score.
        constexpr size_t c_MostParameters = 5;
        m_parameters.reserve(c_MostParameters);
    }

    void FirebaseAnalyticsEngine::Setup(Consent, InitializationCallback onInitializationComplete)
    {
        // Consent is the hub's to apply, once this reports ready.
        m_client.CheckAndFixDependenciesAsync(
            [this, callback = std::move(onInitializationComplete)](engine::DependencyStatus status) {
                // A failed check ends here: `_isReadyToUse` stays false, later level events are
                // dropped and the callback is not called.
                if (status != engine::DependencyStatus::Available)
                {
                    engine::Log::Error("Could not resolve all Firebase dependencies: " +
                                       std::string(engine::DependencyStatusName(status)));
                    return;
                }
                _firebaseApp = m_client.DefaultInstance();
                // Set before the callback runs, so that a level event logged from inside it is
                // already let through.
                _isReadyToUse = true;
                if (callback)
                    callback(c_Id);
            });
    }

    void FirebaseAnalyticsEngine::OnResume() {}

    void FirebaseAnalyticsEngine::SetAnalyticsConsent(Consent consent)
    {
        m_client.SetAnalyticsCollectionEnabled(AllowsCollection(consent));
    }

    void FirebaseAnalyticsEngine::LogLevelStart(std::string_view world, std::string_view level,
                                                std::string_view sublevel)
    {
        if (!_isReadyToUse)
            return;
        std::vector<engine::FirebaseParameter>& parameters = m_parameters;
        // The list still holds the previous event's entries; without this they would be sent again
        // with the new one.
        parameters.clear();
        AddWhenGiven(parameters, "world", world);
        AddWhenGiven(parameters, engine::FirebaseClient::c_ParameterLevelName, level);
        AddWhenGiven(parameters, "sublevel", sublevel);
        m_client.LogEvent(engine::FirebaseClient::c_EventLevelStart, parameters);
    }

    void FirebaseAnalyticsEngine::LogLevelEnd(bool success, std::string_view world, std::string_view level,
                                              std::string_view sublevel, std::optional<int> score)
    {
        if (!_isReadyToUse)
            return;
        std::vector<engine::FirebaseParameter>& parameters = m_parameters;
        parameters.clear();
        // The result goes out as the text "True" or "False", while the score below goes out as a
        // 64-bit integer.
        parameters.push_back({"success", std::string(success ? "True" : "False")});
        AddWhenGiven(parameters, "world", world);
        AddWhenGiven(parameters, engine::FirebaseClient::c_ParameterLevelName, level);
        AddWhenGiven(parameters, "sublevel", sublevel);
        // An absent score adds no parameter, but a score of 0 is present and is sent.
        if (score)
            parameters.push_back({"score", static_cast<std::int64_t>(*score)});
        m_client.LogEvent(engine::FirebaseClient::c_EventLevelEnd, parameters);
    }
}
