#pragma once

#include "engine/fx/Particle.h"

#include <vector>

namespace engine
{
    /// The live particles of one system, structure of arrays: one array per attribute, the first
    /// `Count` entries live. Sized once (`Reserve`); adding and removing particles never allocates.
    struct ParticleBuffer
    {
        std::vector<float> PositionX, PositionY, PositionZ;
        std::vector<float> VelocityX, VelocityY, VelocityZ;
        std::vector<float> Remaining, Lifetime, Size;
        std::vector<float> ColorR, ColorG, ColorB, ColorA;
        int Count = 0;

        /// Makes room for `capacity` particles; keeps the live ones that fit.
        void Reserve(int capacity);
        int Capacity() const { return static_cast<int>(Remaining.size()); }
        /// Appends a particle; false when full.
        bool Push(const Particle& p);
        Particle Read(int index) const;
        void Write(int index, const Particle& p);
        void Clear() { Count = 0; }
    };
}
