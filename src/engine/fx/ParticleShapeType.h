#pragma once

namespace engine
{
    /// Where new particles appear and which way they leave: from the object's origin in every
    /// direction (point), from inside a sphere outwards (sphere), or from a disc in the object's
    /// x–z plane, within a cone around its up axis (cone).
    enum class ParticleShapeType
    {
        Point,
        Sphere,
        Cone,
    };
}
