#pragma once

#include "engine/scene/Reflection.h"

namespace engine
{
    /// A start value drawn uniformly between two bounds (both included) for each new particle.
    struct ParticleRange
    {
        float Min = 0.0f;
        float Max = 0.0f;

        static void Reflect(TypeBuilder<ParticleRange>& b) { b.Field("Min", &ParticleRange::Min).Field("Max", &ParticleRange::Max); }
    };
}
