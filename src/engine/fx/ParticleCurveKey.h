#pragma once

#include "engine/scene/Reflection.h"

namespace engine
{
    /// One key of a curve over a particle's life: `Value` at `Time` (0 at birth, 1 at death).
    /// Between keys the curve is linear; before the first and after the last it holds.
    struct ParticleCurveKey
    {
        float Time = 0.0f;
        float Value = 1.0f;

        static void Reflect(TypeBuilder<ParticleCurveKey>& b)
        {
            b.Field("Time", &ParticleCurveKey::Time).Field("Value", &ParticleCurveKey::Value);
        }
    };
}
