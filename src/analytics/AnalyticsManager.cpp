/*
 * Starts the analytics hub when the component awakes and passes later resumes on to it. The
 * configuration is static and is read while the engines are built, so SetConfig has to come before
 * Awake.
 */
#include "analytics/AnalyticsManager.h"

#include "analytics/Analytics.h"
#include "analytics/FacebookAnalyticsEngine.h"
#include "analytics/FirebaseAnalyticsEngine.h"
#include "analytics/GameAnalyticsEngine.h"

#include <memory>
#include <vector>

namespace Vexa::Core
{
    Torvel::Analytics::AnalyticsConfig AnalyticsManager::s_config;

    void AnalyticsManager::SetConfig(Torvel::Analytics::AnalyticsConfig config) { s_config = std::move(config); }

    void AnalyticsManager::Awake()
    {
        // Has to run first, because the test below relies on the base class having settled which
        // object is the instance.
        SingletonMB<AnalyticsManager>::Awake();
        // A duplicate removes itself and must not start the services a second time.
        if (Instance() != this)
            return;
        InitAnalytics();
    }

    void AnalyticsManager::InitAnalytics()
    {
        using namespace Torvel::Analytics;
        std::vector<std::unique_ptr<IAnalyticsEngine>> engines;
        // The order of these lines is the order in which the hub starts the engines and sends them
        // events.
        engines.push_back(std::make_unique<GameAnalytics::GameAnalyticsEngine>(s_config));
        engines.push_back(std::make_unique<Facebook::FacebookAnalyticsEngine>(true, s_config));
        engines.push_back(std::make_unique<Firebase::FirebaseAnalyticsEngine>(s_config));
        Analytics::Setup(Consent::Agree, std::move(engines));
    }

    void AnalyticsManager::OnApplicationPause(bool paused)
    {
        if (!paused)
            Torvel::Analytics::Analytics::OnResume();
    }
}
