#pragma once

#include "engine/scene/Reflection.h"

namespace engine
{
    /// A burst of `Count` particles at `Time` seconds into each cycle of the system, repeated
    /// `Cycles` times `Interval` seconds apart.
    struct ParticleBurst
    {
        /// [Units: s] [Default: 0]
        float Time = 0.0f;
        /// [Default: 30]
        int Count = 30;
        /// [Default: 1]
        int Cycles = 1;
        /// [Units: s] [Default: 0.01]
        float Interval = 0.01f;

        static void Reflect(TypeBuilder<ParticleBurst>& b)
        {
            b.Field("Time", &ParticleBurst::Time)
                .Field("Count", &ParticleBurst::Count)
                .Field("Cycles", &ParticleBurst::Cycles)
                .Field("Interval", &ParticleBurst::Interval);
        }
    };
}
