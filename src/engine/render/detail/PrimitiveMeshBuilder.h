#pragma once

#include "engine/math/Math.h"
#include "engine/render/PrimitiveType.h"

#include <vector>

namespace engine::detail
{
    /// One corner of a flat-shaded triangle: every triangle has its own three vertices carrying the
    /// face normal.
    struct MeshVertex
    {
        Vector3 Position;
        Vector3 Normal;
    };

    /// Builds the unit mesh of a primitive as a triangle list whose faces wind so that
    /// cross(b - a, c - a) points outwards (clockwise seen from outside in the left-handed world).
    std::vector<MeshVertex> BuildPrimitiveMesh(PrimitiveType type);
}
