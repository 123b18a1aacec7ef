#pragma once

#include "engine/haptics/HapticPattern.h"

#include <memory>

namespace engine
{
    class HapticBackend;
    class RecordingHapticBackend;

    /// The haptics library: standard patterns, plain vibration, continuous and transient haptics,
    /// behind one global switch. With the switch off nothing plays (stopping still goes through).
    ///
    /// The device is whatever backend is installed: none by default (headless runs, tests), the
    /// first rumble-capable game controller after `UseDeviceBackend` (a windowed run), or a
    /// recorder in tests. The switch starts on. Main thread only, like the rest of the engine.
    class Haptics
    {
    public:
        /// The global switch. [Default: true]
        static void SetHapticsActive(bool active);
        static bool HapticsActive();

        /// Whether the installed device can vibrate.
        static bool DeviceSupportsVibration();

        /// Plays a standard pattern. `fallBackToVibrate` plays a plain vibration where the pattern is
        /// unavailable; `rumbleControllers` also rumbles other connected controllers.
        static void PlayPattern(HapticPattern pattern, bool fallBackToVibrate = false, bool rumbleControllers = false);
        /// A plain vibration.
        static void Vibrate();
        /// A haptic held for `duration` seconds. [intensity, sharpness Range: 0 to 1] [duration Units: s]
        static void ContinuousHaptic(float intensity, float sharpness, float duration,
                                     HapticPattern fallback = HapticPattern::None, bool rumbleControllers = false,
                                     bool threaded = false, bool fullIntensity = false);
        /// One short tap. [Range: 0 to 1]
        static void TransientHaptic(float intensity, float sharpness, bool rumbleControllers = false);
        /// Stops a continuous haptic that is playing.
        static void StopContinuousHaptic(bool rumbleControllers = false);

        /// Installs a backend (nullptr: none).
        static void SetBackend(std::unique_ptr<HapticBackend> backend);
        /// Installs a recorder and returns it; it lives until another backend replaces it.
        static RecordingHapticBackend& UseRecordingBackend(bool supportsVibration = true);
        /// Looks for a rumble-capable game controller (starting SDL's controller support on first
        /// use) and installs it as the device; without one the backend stays none. Returns whether
        /// a controller was found.
        static bool UseDeviceBackend();
        /// The installed backend's name ("none", "recording", "sdl-rumble").
        static const char* BackendName();
        /// Tells the backend that a device came or went (a game controller plugged in or out).
        static void RefreshDevices();

        /// Back to the initial state: switch on, no backend.
        static void Reset();
    };
}
