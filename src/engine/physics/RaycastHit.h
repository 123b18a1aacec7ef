#pragma once

#include "engine/math/Math.h"

namespace engine
{
    class Collider;
    class GameObject;
    class Rigidbody;

    /// What a ray or a swept sphere of `Physics` struck. The pointers are valid for the frame of
    /// the query; keep a `Ref` to anything needed later.
    struct RaycastHit
    {
        /// Contact point on the struck surface, world space.
        Vector3 point{0.0f};
        /// Surface normal at the contact, world space, unit length.
        Vector3 normal{0.0f};
        /// Distance along the query's direction up to the contact. [Units: m]
        float distance = 0.0f;
        /// The struck collider.
        Collider* collider = nullptr;
        /// The rigid body that carries the collider; nullptr for a static collider.
        Rigidbody* rigidbody = nullptr;
        /// The rigid body's object, or the collider's own object when it has no rigid body.
        GameObject* gameObject = nullptr;
    };
}
