#pragma once

#include <optional>
#include <string_view>

namespace Torvel::Analytics
{
    /// One call of the hub, as the events log sees it. The views live only during the observer call.
    struct HubCall
    {
        /// "Setup", "OnResume", "LogLevelStart" or "LogLevelEnd".
        std::string_view Call;
        std::string_view World;
        std::string_view Level;
        std::string_view Sublevel;
        std::optional<bool> Success;
        std::optional<int> Score;
    };
}
