#pragma once

#include "analytics/Consent.h"
#include "analytics/HubCall.h"
#include "analytics/IAnalyticsEngine.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace Torvel::Analytics
{
    /// The hub that fans every level event out to the registered analytics engines, in registration
    /// order. One shared instance lives from its first use to the end of the run and owns its
    /// engines; its engine list only grows. Main thread only.
    class Analytics
    {
    public:
        using Observer = std::function<void(const HubCall&)>;

        /// The shared hub, created with no engines on first use.
        static Analytics& Instance();

        /// Registers and starts every engine, in order; each that reports ready gets `consent`, then
        /// `onEngineInitializationComplete` (may be empty) is called with its id.
        static void Setup(Consent consent, std::vector<std::unique_ptr<IAnalyticsEngine>> engines,
                          IAnalyticsEngine::InitializationCallback onEngineInitializationComplete = {});
        /// Tells every engine that the application has resumed.
        static void OnResume();
        /// Reports a level start to every engine.
        static void LogLevelStart(std::string_view world, std::string_view level, std::string_view sublevel);
        /// Reports a level end to every engine.
        static void LogLevelEnd(bool success, std::string_view world, std::string_view level,
                                std::string_view sublevel, std::optional<int> score = std::nullopt);

        /// Installs a hook that sees every hub call before it fans out (the events log); empty removes it.
        static void SetObserver(Observer observer);

        /// Ends the run's analytics: the engines go, each closing its session into the data folder
        /// it was given, and the next use starts from an empty hub.
        static void Close();
        /// Drops the shared hub and its engines, so that the next use starts from an empty one.
        static void ResetForTests();

        /// Number of registered engines.
        std::size_t EngineCount() const { return _engines.size(); }

    private:
        Analytics() = default;

        static std::unique_ptr<Analytics> _sharedInstance;
        static Observer s_observer;
        std::vector<std::unique_ptr<IAnalyticsEngine>> _engines;
    };
}
