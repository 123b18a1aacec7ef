/*
 * Passes the game's haptic requests to the engine's haptics library. The named patterns all go
 * through CallVibration, which plays them only if Start found vibration support; continuous and
 * transient haptics go straight to the library. A separate on/off switch lives in the library
 * itself and is set from the saved setting shortly after Start.
 */
#include "fx/HapticManager.h"

#include "core/SaveManager.h"
#include "engine/haptics/Haptics.h"
#include "engine/log/Log.h"

namespace Vexa::FX
{
    void HapticManager::Start()
    {
        // Read once; until Start runs the flag keeps its initial true, so earlier requests are
        // passed on to the library.
        m_canVibrate = ResolveAndroidDevice();
        LogMessage("no Iphone device. Haptic vibration desactivated.");
        LogMessage(std::string("Haptics status on current device : ") + (m_canVibrate ? "True" : "False"));
        Invoke("SyncHaptics", 0.15f, [this] { SyncHaptics(); });
    }

    void HapticManager::HapticSelection() { CallVibration(engine::HapticPattern::Selection); }
    void HapticManager::HapticSuccess() { CallVibration(engine::HapticPattern::Success); }
    void HapticManager::HapticWarning() { CallVibration(engine::HapticPattern::Warning); }
    void HapticManager::HapticFailure() { CallVibration(engine::HapticPattern::Failure); }
    void HapticManager::HapticLightImpact() { CallVibration(engine::HapticPattern::LightImpact); }
    void HapticManager::HapticMediumImpact() { CallVibration(engine::HapticPattern::MediumImpact); }
    void HapticManager::HapticHeavyImpact() { CallVibration(engine::HapticPattern::HeavyImpact); }

    void HapticManager::Vibrate()
    {
        if (m_canVibrate)
            engine::Haptics::Vibrate();
        // Sits outside the device check, so the request is logged even where nothing vibrates;
        // LogMessage itself tests m_verbose.
        LogMessage("Standard vibration");
    }

    void HapticManager::StartContinuousHaptic(float intensity, float sharpness, float duration)
    {
        engine::Haptics::ContinuousHaptic(intensity, sharpness, duration, engine::HapticPattern::None,
                                          /*rumbleControllers*/ false, /*threaded*/ false, /*fullIntensity*/ true);
    }

    void HapticManager::StartCustomContinuousHaptic(float interval)
    {
        // The name is the key by which StopContinuousHaptic cancels the repetition, so the two
        // strings must stay equal. Each repeat goes through CallVibration and so obeys the device
        // check and is logged when verbose.
        InvokeRepeating("HapticLightImpact", 0.0f, interval, [this] { HapticLightImpact(); });
    }

    void HapticManager::StopContinuousHaptic()
    {
        // Both kinds of continuous haptic are ended, whichever was started: the repeated impacts
        // here and the library's own on the next line.
        CancelInvoke("HapticLightImpact");
        engine::Haptics::StopContinuousHaptic(false);
    }

    void HapticManager::CancelVibration() { engine::Haptics::StopContinuousHaptic(false); }

    void HapticManager::TransientHaptic(float intensity, float sharpness)
    {
        engine::Haptics::TransientHaptic(intensity, sharpness, false);
    }

    void HapticManager::SetHapticsActive(bool active) { engine::Haptics::SetHapticsActive(active); }

    void HapticManager::SyncHaptics()
    {
        // Without a save manager the switch stays as it is.
        if (Vexa::Core::SaveManager* save = Vexa::Core::SaveManager::Instance())
            SetHapticsActive(save->GetHapticsEnabled());
    }

    bool HapticManager::ResolveAndroidDevice() { return engine::Haptics::DeviceSupportsVibration(); }

    void HapticManager::CallVibration(engine::HapticPattern pattern)
    {
        if (m_canVibrate)
            engine::Haptics::PlayPattern(pattern, false, false);
        // LogMessage tests the flag again; testing it here avoids building the text for a line
        // that would not be written.
        if (m_verbose)
            LogMessage("Haptic vibration : " + std::string(engine::HapticPatternName(pattern)));
    }

    void HapticManager::LogMessage(const std::string& message)
    {
        if (m_verbose)
            engine::Log::Info("[Haptic Manager] " + message);
    }
}
