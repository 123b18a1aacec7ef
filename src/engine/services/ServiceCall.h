#pragma once

#include <string_view>

namespace engine
{
    /// One call made on a service client, as the observer sees it. The views live only during the
    /// observer call.
    struct ServiceCall
    {
        /// The service's id: "game_analytics", "facebook_analytics" or "firebase_analytics".
        std::string_view Service;
        /// The client operation, by its own name ("NewProgressionEvent", "LogAppEvent", ...).
        std::string_view Call;
        /// The arguments as one compact JSON object; keys and secrets never appear here.
        std::string_view Arguments;
    };
}
