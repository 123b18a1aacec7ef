#pragma once

#include "engine/services/ServiceResult.h"

#include <string_view>

namespace engine
{
    /// Makes a service client fail to start, so that the game's handling of an unavailable service
    /// can be played and tested (the command line's `--analytics-fail`).
    ///
    /// The clients read it when their start begins: the Facebook client then stays uninitialised
    /// after its initialisation, the Firebase dependency check yields `UnavailableOther`.
    class ServiceFailures
    {
    public:
        /// Marks a service as failing: "facebook_analytics" or "firebase_analytics".
        static ServiceResult SetFailing(std::string_view serviceId);
        /// True when the service was marked as failing.
        static bool IsFailing(std::string_view serviceId);
        /// Lets every service start again.
        static void Clear();
    };
}
