#pragma once

#include "engine/fx/ParticleColorKey.h"
#include "engine/fx/ParticleCurveKey.h"
#include "engine/math/Math.h"
#include "engine/scene/Reflection.h"

#include <vector>

namespace engine
{
    /// What changes over each particle's life.
    struct ParticleLifetimeModule
    {
        /// Multiplier of the start size over life; empty: 1.
        std::vector<ParticleCurveKey> SizeOverLifetime;
        /// Multiplier of the start colour over life; empty: white.
        std::vector<ParticleColorKey> ColorOverLifetime;
        /// Constant velocity added to each particle's own, in the simulation space's axes
        /// (the object's for local space). [Units: m/s] [Default: 0]
        Vector3 Velocity{0.0f};
        /// Turning of each particle about the object's own x, y and z axes through its origin
        /// (the whirlwind's spin). [Units: degrees/s] [Default: 0]
        Vector3 OrbitalVelocity{0.0f};

        static void Reflect(TypeBuilder<ParticleLifetimeModule>& b)
        {
            using M = ParticleLifetimeModule;
            b.Field("SizeOverLifetime", &M::SizeOverLifetime)
                .Field("ColorOverLifetime", &M::ColorOverLifetime)
                .Field("Velocity", &M::Velocity)
                .Field("OrbitalVelocity", &M::OrbitalVelocity);
        }
    };
}
