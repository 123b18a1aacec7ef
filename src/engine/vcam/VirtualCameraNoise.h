#pragma once

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"

namespace engine
{
    /// Hand-held shake of a virtual camera: smooth noise on the shown position and rotation. The
    /// amplitude gain scales how far it moves, the frequency gain how fast; both at 0 hold it
    /// still. The noise is a seeded function of its own phase, which advances with game time
    /// times the frequency and its gain, so a run replays the same shake and a change of the
    /// frequency gain never makes the view jump.
    class VirtualCameraNoise final : public Component
    {
    public:
        /// Scales the amplitudes. [Default: 1]
        float GetAmplitudeGain() const { return m_amplitudeGain; }
        void SetAmplitudeGain(float gain) { m_amplitudeGain = gain; }
        /// Scales the frequency. [Default: 1]
        float GetFrequencyGain() const { return m_frequencyGain; }
        void SetFrequencyGain(float gain) { m_frequencyGain = gain; }

        /// Advances the phase by `deltaTime` of game time (the camera system calls this every frame).
        void Advance(float deltaTime);
        /// Phase of the noise. [Units: cycles]
        double Phase() const { return m_phase; }
        /// Current position offset in the camera's axes [Units: m] and rotation offset
        /// [Units: degrees, Euler], both already scaled by the amplitude gain.
        void Sample(Vector3& positionOffset, Vector3& rotationOffset) const;

        /// Smooth noise in [-1, 1] of `x`, the same for the same `x` and `seed`.
        static float Smooth(double x, uint32_t seed);

        static void Reflect(TypeBuilder<VirtualCameraNoise>& b)
        {
            b.Field("m_amplitudeGain", &VirtualCameraNoise::m_amplitudeGain);
            b.Field("m_frequencyGain", &VirtualCameraNoise::m_frequencyGain);
            b.Field("m_positionAmplitude", &VirtualCameraNoise::m_positionAmplitude);
            b.Field("m_rotationAmplitude", &VirtualCameraNoise::m_rotationAmplitude);
            b.Field("m_frequency", &VirtualCameraNoise::m_frequency);
            b.Field("m_seed", &VirtualCameraNoise::m_seed);
        }

    private:
        float m_amplitudeGain = 1.0f;
        float m_frequencyGain = 1.0f;
        /// Largest position offset at gain 1. [Units: m] [Default: 0.05, 0.05, 0]
        Vector3 m_positionAmplitude{0.05f, 0.05f, 0.0f};
        /// Largest rotation offset at gain 1 (pitch, yaw, roll). [Units: degrees] [Default: 1, 1, 0.5]
        Vector3 m_rotationAmplitude{1.0f, 1.0f, 0.5f};
        /// Noise cycles per second at gain 1. [Units: Hz] [Default: 1]
        float m_frequency = 1.0f;
        /// Picks one of many different shakes. [Default: 0]
        int m_seed = 0;
        double m_phase = 0.0;
    };
}
