#pragma once

namespace engine
{
    /// Where a player is in a progression, as the GameAnalytics collector counts it.
    enum class ProgressionStatus
    {
        Start = 1,
        Complete = 2,
        Fail = 3,
    };
}
