#pragma once

#include "core/SingletonMB.h"
#include "engine/haptics/HapticPattern.h"

#include <string>

namespace Vexa::FX
{
    /// The game's one entry point for haptic feedback, over the engine's haptics library: one call
    /// per standard pattern, plain vibration, continuous and transient haptics, and the switch that
    /// the settings turn. It applies the saved haptics setting 0.15 s after start; until then the
    /// library keeps its own initial switch state. The standard patterns and the plain vibration
    /// play only where the device can vibrate, and are logged either way. With `m_verbose` it logs
    /// each request, every line starting "[Haptic Manager] ".
    class HapticManager : public SingletonMB<HapticManager>
    {
    public:
        /// Writes the manager's messages to the log. [Default: false]
        bool m_verbose = false;

        /// Reads the device's vibration support and schedules `SyncHaptics`.
        void Start() override;

        /// Plays the `Selection` pattern.
        void HapticSelection();
        /// Plays the `Success` pattern.
        void HapticSuccess();
        /// Plays the `Warning` pattern.
        void HapticWarning();
        /// Plays the `Failure` pattern.
        void HapticFailure();
        /// Plays the `LightImpact` pattern.
        void HapticLightImpact();
        /// Plays the `MediumImpact` pattern.
        void HapticMediumImpact();
        /// Plays the `HeavyImpact` pattern.
        void HapticHeavyImpact();
        /// A plain vibration when the device can vibrate; logged in every case.
        void Vibrate();
        /// A continuous haptic at full intensity; not limited by the device check, not logged.
        void StartContinuousHaptic(float intensity, float sharpness, float duration);
        /// `HapticLightImpact` at once and then every `interval` seconds of game time, until stopped.
        void StartCustomContinuousHaptic(float interval);
        /// Ends the repetition and the library's continuous haptic.
        void StopContinuousHaptic();
        /// Ends the library's continuous haptic only; a repetition goes on.
        void CancelVibration();
        /// One short haptic; not limited by the device check, not logged.
        void TransientHaptic(float intensity, float sharpness);
        /// The library's global switch. The saved setting is not touched.
        void SetHapticsActive(bool active);
        /// Applies the saved haptics setting to the switch.
        void SyncHaptics();
        /// The device's vibration support as the engine reports it.
        bool ResolveAndroidDevice();

        template <class B>
        static void Reflect(engine::TypeBuilder<B>& b)
        {
            SingletonMB<HapticManager>::Reflect(b);
            b.Field("m_verbose", &HapticManager::m_verbose);
        }

    private:
        void CallVibration(engine::HapticPattern pattern);
        void LogMessage(const std::string& message);

        bool m_canVibrate = true;
    };
}
