#pragma once

#include <string>

namespace engine
{
    /// What the GameAnalytics client is initialised with. The key and secret identify and sign the
    /// game towards the collector; the client never writes or logs them.
    struct GameAnalyticsSettings
    {
        /// The game's public key. [Default: empty]
        std::string GameKey;
        /// The key that signs deliveries. [Default: empty]
        std::string SecretKey;
        /// The build the events are counted under. [Default: "0.1.0"]
        std::string Build = "0.1.0";
    };
}
