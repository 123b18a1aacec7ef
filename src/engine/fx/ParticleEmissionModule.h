#pragma once

#include "engine/fx/ParticleBurst.h"
#include "engine/scene/Reflection.h"

#include <vector>

namespace engine
{
    /// How many particles a system makes while it emits.
    struct ParticleEmissionModule
    {
        /// Steady emission. [Units: particles/s] [Default: 10]
        float RateOverTime = 10.0f;
        /// Bursts within each cycle.
        std::vector<ParticleBurst> Bursts;

        static void Reflect(TypeBuilder<ParticleEmissionModule>& b)
        {
            b.Field("RateOverTime", &ParticleEmissionModule::RateOverTime).Field("Bursts", &ParticleEmissionModule::Bursts);
        }
    };
}
