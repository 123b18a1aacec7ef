#pragma once

#include "engine/math/Math.h"

namespace engine
{
    /// One live particle as the renderer draws it: a camera-facing square centred on a world point.
    struct ParticleQuad
    {
        Vector3 Position{0.0f};
        /// Edge length of the square. [Units: m]
        float Size = 0.1f;
        Color Tint = Color::White();
    };
}
