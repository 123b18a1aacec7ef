#pragma once

#include "engine/haptics/HapticPattern.h"

namespace engine
{
    /// What a haptic request asks the device for.
    enum class HapticRequestKind
    {
        Pattern,
        Vibrate,
        Continuous,
        Transient,
        Stop,
    };

    /// One request as the haptics library hands it to its backend. Fields a kind does not use
    /// keep their defaults.
    struct HapticRequest
    {
        HapticRequestKind Kind = HapticRequestKind::Pattern;
        HapticPattern Pattern = HapticPattern::None;
        /// Strength. [Range: 0 to 1]
        float Intensity = 0.0f;
        /// Crispness: 0 a dull rumble, 1 a sharp buzz. [Range: 0 to 1]
        float Sharpness = 0.0f;
        /// Length of a continuous haptic. [Units: s]
        float Duration = 0.0f;
        /// Pattern requests: play a plain vibration where the pattern is unavailable.
        bool FallBackToVibrate = false;
        /// Also rumble every other connected game controller.
        bool RumbleControllers = false;
        /// Continuous haptics: the library's threaded mode (accepted and passed on; no backend here needs it).
        bool Threaded = false;
        /// Continuous haptics: keep the full intensity for the whole duration instead of fading it.
        bool FullIntensity = false;
        /// Continuous haptics: pattern to play where continuous haptics are unavailable (None: nothing).
        HapticPattern Fallback = HapticPattern::None;
    };
}
