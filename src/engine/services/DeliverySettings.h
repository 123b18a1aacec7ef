#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine
{
    /// Where one service's outbox is delivered, and the keys its collector asks for. The secret is
    /// never logged or written anywhere but the settings file the player gave.
    struct CollectorSettings
    {
        /// The service's id: "game_analytics", "facebook_analytics" or "firebase_analytics".
        std::string Service;
        /// The collector's base address, https (plain http only to this machine).
        std::string Url;
        /// GameAnalytics: the game key; Facebook: the app id; Firebase: the Firebase app id.
        std::string Key;
        /// GameAnalytics: the secret key that signs each batch; Facebook: the client token;
        /// Firebase: the measurement API secret.
        std::string Secret;
    };

    /// How the delivery worker paces itself.
    struct DeliveryTuning
    {
        /// Records sent in one request at most. [Default: 100] (Firebase takes 25 at most.)
        int BatchSize = 100;
        /// A request that has not been answered by then counts as failed. [Default: 10 s]
        std::chrono::milliseconds Timeout{10000};
        /// Wait before the first retry; each failure in a row doubles it. [Default: 2 s]
        std::chrono::milliseconds FirstRetry{2000};
        /// The longest wait between retries. [Default: 5 min]
        std::chrono::milliseconds LongestRetry{300000};
        /// How often an empty outbox is looked at again. [Default: 5 s]
        std::chrono::milliseconds Poll{5000};
    };

    /// The delivery setting: off unless the file says otherwise.
    struct DeliverySettings
    {
        bool Enabled = false;
        std::vector<CollectorSettings> Collectors;
        DeliveryTuning Tuning;
    };

    /// Outcome of reading the delivery setting: the settings, and what was wrong with the file
    /// (naming the file and the field, never a secret's value).
    struct [[nodiscard]] DeliverySettingsResult
    {
        DeliverySettings Settings;
        std::vector<std::string> Errors;
    };

    /// Reads the delivery setting, `analytics/delivery.json` under the data folder:
    ///
    ///     { "enabled": true,
    ///       "game_analytics":     { "url": "...", "game_key": "...", "secret_key": "..." },
    ///       "facebook_analytics": { "url": "...", "app_id": "...", "client_token": "..." },
    ///       "firebase_analytics": { "url": "...", "firebase_app_id": "...", "api_secret": "..." },
    ///       "batch_size": 100, "timeout_seconds": 10, "retry_seconds": 2,
    ///       "longest_retry_seconds": 300, "poll_seconds": 5 }
    ///
    /// A missing file leaves delivery off without a word. A service whose section is wrong is left
    /// out with an error; a file that is not a JSON object turns delivery off.
    DeliverySettingsResult LoadDeliverySettings(const std::filesystem::path& file);

    /// The setting's place under a data folder.
    std::filesystem::path DeliverySettingsFile(const std::filesystem::path& dataFolder);
}
