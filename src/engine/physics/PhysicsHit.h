#pragma once

#include "engine/physics/PhysicsHandle.h"

#include <glm/vec3.hpp>

namespace engine
{
    /// Where a ray or a swept sphere first touched a collider, by the world's ids. Scene code gets
    /// the same as a `RaycastHit` with components from `Physics`.
    struct PhysicsHit
    {
        /// Contact point on the collider's surface, world space.
        glm::vec3 Point{0.0f};
        /// Surface normal at the contact, world space, unit length.
        glm::vec3 Normal{0.0f};
        /// Distance travelled along the query's direction up to the contact. [Units: m]
        float Distance = 0.0f;
        ColliderId Collider;
        /// The body that carries the collider (a static one for static colliders).
        BodyId Body;
        void* ColliderUserData = nullptr;
        void* BodyUserData = nullptr;
    };
}
