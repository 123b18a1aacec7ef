#pragma once

#include "engine/math/Math.h"
#include "engine/scene/Reflection.h"

namespace engine
{
    /// One key of a colour gradient over a particle's life (0 at birth, 1 at death); linear between keys.
    struct ParticleColorKey
    {
        float Time = 0.0f;
        Color Value = Color::White();

        static void Reflect(TypeBuilder<ParticleColorKey>& b)
        {
            b.Field("Time", &ParticleColorKey::Time).Field("Value", &ParticleColorKey::Value);
        }
    };
}
