/*
 * Maps each haptic pattern to its name for log lines; the views point at string literals, so they
 * stay valid for the whole run.
 */
#include "engine/haptics/HapticPattern.h"

namespace engine
{
    std::string_view HapticPatternName(HapticPattern pattern)
    {
        switch (pattern)
        {
        case HapticPattern::Selection: return "Selection";
        case HapticPattern::Success: return "Success";
        case HapticPattern::Warning: return "Warning";
        case HapticPattern::Failure: return "Failure";
        case HapticPattern::LightImpact: return "LightImpact";
        case HapticPattern::MediumImpact: return "MediumImpact";
        case HapticPattern::HeavyImpact: return "HeavyImpact";
        case HapticPattern::RigidImpact: return "RigidImpact";
        case HapticPattern::SoftImpact: return "SoftImpact";
        case HapticPattern::None: return "None";
        }
        // Reached when the value matches no enumerator: a 12 cast to the enum also reads "None".
        return "None";
    }
}
