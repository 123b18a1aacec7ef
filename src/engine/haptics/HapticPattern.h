#pragma once

#include <string_view>

namespace engine
{
    /// The standard haptic patterns. The numbers are fixed: callers pass patterns by number and
    /// log lines name them.
    enum class HapticPattern
    {
        Selection = 0,
        Success = 1,
        Warning = 2,
        Failure = 3,
        LightImpact = 4,
        MediumImpact = 5,
        HeavyImpact = 6,
        RigidImpact = 7,
        SoftImpact = 8,
        None = 9,
    };

    /// The pattern's name as written in log lines ("LightImpact").
    std::string_view HapticPatternName(HapticPattern pattern);
}
