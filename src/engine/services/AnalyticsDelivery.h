#pragma once

#include <filesystem>

namespace engine
{
    /// The game's analytics delivery: one `OutboxDelivery` worker per service that the setting
    /// `analytics/delivery.json` under the data folder names, while it says `"enabled": true`.
    /// Off by default: without the file nothing is sent and nothing is said. Main thread only.
    class AnalyticsDelivery
    {
    public:
        /// Reads the setting and starts the workers it asks for (stopping any running ones first).
        /// Problems with the file are logged, naming the file and the field.
        static void Start(const std::filesystem::path& dataFolder);
        /// Stops every worker; what was not acknowledged stays in the outboxes for the next run.
        static void Stop();
        /// Number of running workers.
        static int Running();
    };
}
