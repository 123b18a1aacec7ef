#pragma once

#include "engine/math/Math.h"

namespace engine
{
    /// What a rendering camera shows: where it stands, where it looks and how wide.
    struct CameraPose
    {
        /// World position. [Units: m]
        Vector3 Position{0.0f};
        /// World rotation.
        Quaternion Rotation{1.0f, 0.0f, 0.0f, 0.0f};
        /// Vertical field of view. [Units: degrees]
        float FieldOfView = 60.0f;

        /// The pose a fraction `t` (0 to 1) of the way from `a` to `b`; rotations turn the short way.
        static CameraPose Lerp(const CameraPose& a, const CameraPose& b, float t);
    };
}
