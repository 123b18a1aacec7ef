#pragma once

#include "analytics/Consent.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Torvel::Analytics
{
    /// One outside analytics service behind the hub.
    ///
    /// In the logging calls an empty `world`, `level` or `sublevel` means the value is not given.
    /// Everything runs on the main thread, completions included.
    class IAnalyticsEngine
    {
    public:
        /// Called with the engine's id once its service is ready; may be empty.
        using InitializationCallback = std::function<void(const std::string&)>;

        virtual ~IAnalyticsEngine() = default;

        /// Starts the service client; `onInitializationComplete` runs with the engine's id when it is
        /// ready, possibly after this returns, and never when the client fails to start.
        virtual void Setup(Consent consent, InitializationCallback onInitializationComplete) = 0;
        /// The application has come back from pause.
        virtual void OnResume() = 0;
        /// Applies a consent value to the service's collection.
        virtual void SetAnalyticsConsent(Consent consent) = 0;
        /// A level has started.
        virtual void LogLevelStart(std::string_view world, std::string_view level, std::string_view sublevel) = 0;
        /// A level has ended, won when `success`; `score` may be absent.
        virtual void LogLevelEnd(bool success, std::string_view world, std::string_view level,
                                 std::string_view sublevel, std::optional<int> score) = 0;
    };
}
