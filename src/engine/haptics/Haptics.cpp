/*
 * Turns haptics calls into HapticRequest values and hands them to the one installed backend. The
 * play and stop methods fill in the fields their kind uses and go through Send, which checks for a
 * missing backend and for the switch. Backend and switch sit in one process-wide state without a
 * lock, so calls must stay on one thread. Installing a backend leaves the switch as it is.
 */
#include "engine/haptics/Haptics.h"

#include "engine/haptics/HapticBackend.h"
#include "engine/haptics/RecordingHapticBackend.h"
#include "engine/haptics/SdlRumbleBackend.h"

namespace engine
{
    namespace
    {
        // The library is process-wide, as a platform's haptics library is.
        struct HapticsState
        {
            std::unique_ptr<HapticBackend> Backend;
            bool Active = true;
        };
        HapticsState s_state;

        void Send(const HapticRequest& request)
        {
            if (!s_state.Backend)
                return;
            // Stop passes even with the switch off, so a haptic begun earlier can still be ended.
            if (!s_state.Active && request.Kind != HapticRequestKind::Stop)
                return;
            s_state.Backend->Play(request);
        }
    }

    // Sends nothing to the backend, so switching off does not by itself end a haptic already
    // playing.
    void Haptics::SetHapticsActive(bool active) { s_state.Active = active; }
    bool Haptics::HapticsActive() { return s_state.Active; }

    bool Haptics::DeviceSupportsVibration() { return s_state.Backend && s_state.Backend->SupportsVibration(); }

    void Haptics::PlayPattern(HapticPattern pattern, bool fallBackToVibrate, bool rumbleControllers)
    {
        if (pattern == HapticPattern::None)
            return;
        HapticRequest r;
        r.Kind = HapticRequestKind::Pattern;
        r.Pattern = pattern;
        r.FallBackToVibrate = fallBackToVibrate;
        r.RumbleControllers = rumbleControllers;
        Send(r);
    }

    void Haptics::Vibrate()
    {
        HapticRequest r;
        r.Kind = HapticRequestKind::Vibrate;
        Send(r);
    }

    // Intensity and sharpness go on as given: the SDL backend clamps them to 0 to 1, while the
    // recorder keeps the raw values.
    void Haptics::ContinuousHaptic(float intensity, float sharpness, float duration, HapticPattern fallback,
                                   bool rumbleControllers, bool threaded, bool fullIntensity)
    {
        HapticRequest r;
        r.Kind = HapticRequestKind::Continuous;
        r.Intensity = intensity;
        r.Sharpness = sharpness;
        r.Duration = duration;
        r.Fallback = fallback;
        r.RumbleControllers = rumbleControllers;
        r.Threaded = threaded;
        r.FullIntensity = fullIntensity;
        Send(r);
    }

    void Haptics::TransientHaptic(float intensity, float sharpness, bool rumbleControllers)
    {
        HapticRequest r;
        r.Kind = HapticRequestKind::Transient;
        r.Intensity = intensity;
        r.Sharpness = sharpness;
        r.RumbleControllers = rumbleControllers;
        Send(r);
    }

    void Haptics::StopContinuousHaptic(bool rumbleControllers)
    {
        HapticRequest r;
        r.Kind = HapticRequestKind::Stop;
        r.RumbleControllers = rumbleControllers;
        Send(r);
    }

    // The assignment destroys the previous backend, so a reference from UseRecordingBackend
    // dangles afterwards.
    void Haptics::SetBackend(std::unique_ptr<HapticBackend> backend) { s_state.Backend = std::move(backend); }

    RecordingHapticBackend& Haptics::UseRecordingBackend(bool supportsVibration)
    {
        auto recorder = std::make_unique<RecordingHapticBackend>(supportsVibration);
        // Taken before the move, which leaves `recorder` null; the object itself keeps its
        // address.
        RecordingHapticBackend& ref = *recorder;
        s_state.Backend = std::move(recorder);
        return ref;
    }

    bool Haptics::UseDeviceBackend()
    {
        // A null result also removes the backend installed before, so later requests are dropped.
        s_state.Backend = CreateSdlRumbleBackend();
        return s_state.Backend != nullptr;
    }

    void Haptics::RefreshDevices()
    {
        if (s_state.Backend)
            s_state.Backend->RefreshDevices();
    }

    const char* Haptics::BackendName() { return s_state.Backend ? s_state.Backend->Name() : "none"; }

    void Haptics::Reset()
    {
        s_state.Backend.reset();
        s_state.Active = true;
    }
}
