#pragma once

#include "engine/math/Math.h"

namespace engine
{
    /// A half-line in world space: an origin and a unit direction.
    struct Ray
    {
        Vector3 Origin{0.0f};
        /// Unit length.
        Vector3 Direction{0.0f, 0.0f, 1.0f};

        /// The point `distance` units along the ray.
        Vector3 GetPoint(float distance) const { return Origin + Direction * distance; }
    };
}
