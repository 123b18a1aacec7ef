#pragma once

#include "engine/haptics/HapticRequest.h"

namespace engine
{
    /// Where haptic requests end up: a device, a recorder for tests, or nothing.
    class HapticBackend
    {
    public:
        virtual ~HapticBackend() = default;

        /// True when the device behind the backend can vibrate at all.
        virtual bool SupportsVibration() const = 0;
        /// Plays (or stops) what `request` asks for.
        virtual void Play(const HapticRequest& request) = 0;
        /// Short name for logs ("none", "recording", "sdl-rumble").
        virtual const char* Name() const = 0;
        /// Looks for the devices again after one was plugged in or pulled out.
        virtual void RefreshDevices() {}
    };
}
