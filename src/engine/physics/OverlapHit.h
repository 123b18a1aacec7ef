#pragma once

#include "engine/physics/PhysicsHandle.h"

namespace engine
{
    /// A collider found by an overlap query.
    struct OverlapHit
    {
        ColliderId Collider;
        /// The body that carries the collider (a static one for static colliders).
        BodyId Body;
        void* ColliderUserData = nullptr;
        void* BodyUserData = nullptr;
    };
}
