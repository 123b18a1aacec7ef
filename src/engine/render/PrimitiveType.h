#pragma once

namespace engine
{
    /// The built-in low-poly meshes. Each is centred on its object's origin at unit size: a box of
    /// 1 x 1 x 1, a sphere, cylinder and capsule of diameter 1 (cylinder 1 tall, capsule 2 tall, both
    /// along y), a cone 1 tall with a base of diameter 1 (base at y = -0.5, tip at +0.5) and a plane
    /// of 1 x 1 in x-z facing +y.
    enum class PrimitiveType
    {
        Box,
        Sphere,
        Capsule,
        Cylinder,
        Cone,
        Plane,
    };

    /// Number of primitive kinds (one cached mesh each).
    inline constexpr int c_PrimitiveTypeCount = 6;
}
