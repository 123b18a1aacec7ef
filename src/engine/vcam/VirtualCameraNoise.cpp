#include "engine/vcam/VirtualCameraNoise.h"

#include <cmath>

namespace engine
{
    namespace
    {
        // Integer hash (a few rounds of multiply-xorshift) to a value in [-1, 1].
        float Lattice(int64_t i, uint32_t seed)
        {
            uint32_t h = static_cast<uint32_t>(i) * 0x9E3779B1u ^ static_cast<uint32_t>(i >> 32) * 0x85EBCA77u;
            h ^= seed * 0xC2B2AE3Du;
            h ^= h >> 16;
            h *= 0x7FEB352Du;
            h ^= h >> 15;
            h *= 0x846CA68Bu;
            h ^= h >> 16;
            return static_cast<float>(h) / 2147483647.5f - 1.0f;
        }

        float Octave(double x, uint32_t seed)
        {
            const double cell = std::floor(x);
            const float f = static_cast<float>(x - cell);
            // Quintic fade: the shake has no kinks in speed at the lattice points.
            const float fade = f * f * f * (f * (f * 6.0f - 15.0f) + 10.0f);
            const int64_t i = static_cast<int64_t>(cell);
            const float a = Lattice(i, seed);
            const float b = Lattice(i + 1, seed);
            return a + (b - a) * fade;
        }
    }

    float VirtualCameraNoise::Smooth(double x, uint32_t seed)
    {
        // Two octaves: a slow sway with a finer tremble on top, scaled back into [-1, 1].
        return (Octave(x, seed) * 2.0f + Octave(x * 2.13 + 17.0, seed ^ 0x5bd1e995u)) / 3.0f;
    }

    void VirtualCameraNoise::Advance(float deltaTime)
    {
        m_phase += static_cast<double>(deltaTime) * static_cast<double>(m_frequency) * static_cast<double>(m_frequencyGain);
    }

    void VirtualCameraNoise::Sample(Vector3& positionOffset, Vector3& rotationOffset) const
    {
        const uint32_t base = static_cast<uint32_t>(m_seed) * 6u;
        Vector3 p, r;
        for (int axis = 0; axis < 3; ++axis)
        {
            p[axis] = Smooth(m_phase, base + static_cast<uint32_t>(axis));
            r[axis] = Smooth(m_phase, base + 3u + static_cast<uint32_t>(axis));
        }
        positionOffset = p * m_positionAmplitude * m_amplitudeGain;
        rotationOffset = r * m_rotationAmplitude * m_amplitudeGain;
    }
}
