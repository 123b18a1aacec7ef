#pragma once

#include "engine/services/GameAnalyticsSettings.h"

#include <filesystem>

namespace Torvel::Analytics
{
    /// Where and as what the engines' service clients run; the start-up hands one to every engine.
    struct AnalyticsConfig
    {
        /// The game's data folder; the clients keep `analytics/` below it. Empty: the clients keep
        /// their ids for this run and write no outbox. [Default: empty]
        std::filesystem::path DataFolder;
        /// Key, secret and build for the GameAnalytics client. [Default: no key, build "0.1.0"]
        engine::GameAnalyticsSettings GameAnalytics;
    };
}
