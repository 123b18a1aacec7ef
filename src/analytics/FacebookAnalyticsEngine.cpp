/*
 * Turns level starts and ends into Facebook app events, sent through a client that may finish
 * starting after `Setup` returns. `Setup` either completes at once on an initialised client or
 * goes on in `InitCallback`, which `OnResume` also uses when it retries. `_userConsent` begins
 * false and gates both logging methods, so an event that comes before consent is applied is
 * dropped, not queued. Both methods refill the shared `m_parameters`, whose contents last only
 * until the next event.
 */
#include "analytics/FacebookAnalyticsEngine.h"

#include "engine/log/Log.h"

#include <string>
#include <utility>

namespace Torvel::Analytics::Facebook
{
    namespace
    {
        // An empty value adds no entry: world "2" with an empty level and sublevel "3" gives two
        // parameters, not three.
        void AddWhenGiven(engine::AppEventParameters& parameters, const char* name, std::string_view value)
        {
            if (!value.empty())
                parameters.emplace_back(name, std::string(value));
        }
    }

    FacebookAnalyticsEngine::FacebookAnalyticsEngine(bool trackActivateApp, const AnalyticsConfig& config)
        : _shouldTrackActivateApp(trackActivateApp), m_client(config.DataFolder)
    {
        // The most an event here has: success, world, level, sublevel and score.
        constexpr size_t c_MostParameters = 5;
        m_parameters.reserve(c_MostParameters);
    }

    void FacebookAnalyticsEngine::Setup(Consent consent, InitializationCallback onInitializationComplete)
    {
        if (!m_client.IsInitialized())
        {
            // `mutable` lets the lambda move the stored callback out; in a const lambda,
            // `std::move` would only copy it.
            m_client.Init([this, consent, callback = std::move(onInitializationComplete)]() mutable {
                // Consent goes first, so that events logged from inside the ready callback already
                // pass the `_userConsent` check.
                if (m_client.IsInitialized())
                    SetAnalyticsConsent(consent);
                InitCallback(std::move(callback));
            });
            return;
        }
        if (_shouldTrackActivateApp)
            m_client.ActivateApp();
        SetAnalyticsConsent(consent);
        if (onInitializationComplete)
            onInitializationComplete(c_Id);
    }

    void FacebookAnalyticsEngine::InitCallback(InitializationCallback onInitializationComplete)
    {
        // On failure the callback is dropped without being called, so the caller gets no ready
        // report.
        if (!m_client.IsInitialized())
        {
            engine::Log::Warning("Failed to Initialize the Facebook SDK");
            return;
        }
        if (_shouldTrackActivateApp)
            m_client.ActivateApp();
        if (onInitializationComplete)
            onInitializationComplete(c_Id);
    }

    void FacebookAnalyticsEngine::OnResume()
    {
        // A client that failed at start-up gets another chance, but consent stays as it was.
        if (!m_client.IsInitialized())
        {
            // The callback is empty, so a late success still sends the activation but reports no
            // id.
            m_client.Init([this] { InitCallback({}); });
            return;
        }
        if (_shouldTrackActivateApp)
            m_client.ActivateApp();
    }

    void FacebookAnalyticsEngine::SetAnalyticsConsent(Consent consent)
    {
        // The answer is kept here as well as passed to the client, because the logging methods
        // test this flag themselves.
        _userConsent = AllowsCollection(consent);
        m_client.SetAdvertiserIdCollectionEnabled(_userConsent);
    }

    void FacebookAnalyticsEngine::LogLevelStart(std::string_view world, std::string_view level,
                                                std::string_view sublevel)
    {
        if (!_userConsent)
            return;
        engine::AppEventParameters& parameters = m_parameters;
        // Clearing keeps the capacity reserved in the constructor, so refilling needs no new list
        // storage.
        parameters.clear();
        AddWhenGiven(parameters, "world", world);
        AddWhenGiven(parameters, "fb_level", level);
        AddWhenGiven(parameters, "sublevel", sublevel);
        m_client.LogAppEvent("level_start", std::nullopt, parameters);
    }

    void FacebookAnalyticsEngine::LogLevelEnd(bool success, std::string_view world, std::string_view level,
                                              std::string_view sublevel, std::optional<int> score)
    {
        if (!_userConsent)
            return;
        // Won and lost levels are the same event, told apart by "fb_success".
        engine::AppEventParameters& parameters = m_parameters;
        parameters.clear();
        parameters.emplace_back("fb_success", success);
        AddWhenGiven(parameters, "world", world);
        AddWhenGiven(parameters, "fb_level", level);
        AddWhenGiven(parameters, "sublevel", sublevel);
        // Tests whether a score was given, not its value, so a score of 0 is still sent.
        if (score)
            parameters.emplace_back("score", *score);
        m_client.LogAppEvent("fb_mobile_level_achieved", std::nullopt, parameters);
    }
}
