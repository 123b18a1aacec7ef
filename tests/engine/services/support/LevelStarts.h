#pragma once

// Outboxes filled through the real service clients, for the delivery tests and benchmarks.

#include "engine/services/FacebookClient.h"
#include "engine/services/FirebaseClient.h"
#include "engine/services/GameAnalyticsClient.h"
#include "engine/services/ServiceDispatcher.h"

#include <filesystem>
#include <string>

namespace spellsling::test
{
    /// Writes `count` level starts through the service's own client into the data folder's outbox,
    /// each naming its own level (`prefix` followed by its number).
    inline void WriteLevelStarts(const std::filesystem::path& folder, const std::string& service, int count,
                                 const std::string& prefix = "level")
    {
        if (service == "game_analytics")
        {
            engine::GameAnalyticsClient client(folder);
            client.Initialize({});
            for (int i = 0; i < count; ++i)
                client.NewProgressionEvent(engine::ProgressionStatus::Start, "level", prefix + std::to_string(i));
        }
        else if (service == "facebook_analytics")
        {
            engine::FacebookClient client(folder);
            client.Init({});
            engine::ServiceDispatcher::Pump();
            for (int i = 0; i < count; ++i)
                client.LogAppEvent("level_start", std::nullopt, {{"fb_level", prefix + std::to_string(i)}});
        }
        else
        {
            engine::FirebaseClient client(folder);
            client.CheckAndFixDependenciesAsync({});
            engine::ServiceDispatcher::Pump();
            for (int i = 0; i < count; ++i)
            {
                engine::FirebaseParameter level{std::string(engine::FirebaseClient::c_ParameterLevelName),
                                                prefix + std::to_string(i)};
                client.LogEvent(engine::FirebaseClient::c_EventLevelStart, {&level, 1});
            }
        }
    }
}
