#pragma once

#include "engine/fx/Particle.h"

#include <span>
#include <vector>

namespace engine
{
    /// The live particles of one system, structure of arrays: one array per attribute, the first
    /// `Count` entries live. The arrays lie end to end in one block, sized once (`Reserve`) in a
    /// single allocation; adding and removing particles never allocates.
    struct ParticleBuffer
    {
        std::span<float> PositionX, PositionY, PositionZ;
        std::span<float> VelocityX, VelocityY, VelocityZ;
        std::span<float> Remaining, Lifetime, Size;
        std::span<float> ColorR, ColorG, ColorB, ColorA;
        std::span<float> Seed;
        int Count = 0;

        ParticleBuffer() = default;
        ParticleBuffer(const ParticleBuffer& other);
        ParticleBuffer& operator=(const ParticleBuffer& other);

        /// Makes room for `capacity` particles; keeps the live ones that fit.
        void Reserve(int capacity);
        int Capacity() const { return static_cast<int>(Remaining.size()); }
        /// Appends a particle; false when full.
        bool Push(const Particle& p);
        Particle Read(int index) const;
        void Write(int index, const Particle& p);
        void Clear() { Count = 0; }

    private:
        static constexpr int c_Arrays = 14;
        /// Points the arrays into `m_storage`, `capacity` floats each.
        void Bind(size_t capacity);

        std::vector<float> m_storage;
    };
}
