#pragma once

#include "engine/physics/PhysicsPose.h"

#include <cstdint>
#include <span>

#include <glm/vec3.hpp>

namespace engine
{
    /// Kind of collision shape.
    enum class ShapeType
    {
        Box,
        Sphere,
        /// Round-ended cylinder along the collider's local y axis.
        Capsule,
        /// Triangle mesh; only on static bodies.
        Mesh,
    };

    /// Settings of one collider, given to `PhysicsWorld::AddCollider`. The shape sits at
    /// `LocalPose` in its body's frame. Several solid colliders on one body make a compound shape.
    struct ColliderDesc
    {
        ShapeType Type = ShapeType::Box;
        /// Box half sizes. [Units: m] [Default: (0.5, 0.5, 0.5)]
        glm::vec3 HalfExtents{0.5f};
        /// Sphere or capsule radius. [Units: m] [Default: 0.5]
        float Radius = 0.5f;
        /// Capsule length end to end, caps included; never less than twice the radius.
        /// [Units: m] [Default: 2]
        float Height = 2.0f;
        /// Mesh vertices in the collider's frame; copied by `AddCollider`.
        std::span<const glm::vec3> Vertices;
        /// Mesh triangles, three vertex indices each; copied by `AddCollider`.
        std::span<const std::uint32_t> Indices;
        /// Placement in the body's frame.
        PhysicsPose LocalPose;
        /// A trigger notices what enters and leaves it and never pushes anything. [Default: false]
        bool IsTrigger = false;
        /// Handed back with every hit and trigger report on this collider.
        void* UserData = nullptr;
    };
}
