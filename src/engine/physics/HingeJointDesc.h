#pragma once

#include "engine/physics/PhysicsHandle.h"
#include "engine/physics/PhysicsPose.h"

namespace engine
{
    /// A hinge turning about one axis between limits: an elbow, a knee, a door.
    ///
    /// Each body has a frame in its own space; the hinge turns about the frames' z axis, and its
    /// angle is 0 when the two frames line up. A static body may stand for the fixed world.
    struct HingeJointDesc
    {
        BodyId BodyA;
        BodyId BodyB;
        /// Joint frame in body A's space.
        PhysicsPose FrameA;
        /// Joint frame in body B's space.
        PhysicsPose FrameB;
        /// Whether the angle is held between the limits. [Default: true]
        bool UseLimits = true;
        /// Lowest angle. [Units: degrees] [Default: -90]
        float LowerLimit = -90.0f;
        /// Highest angle. [Units: degrees] [Default: 90]
        float UpperLimit = 90.0f;
        /// Share of a limit overshoot corrected per step. Bullet's usual 0.3 makes a hinge that
        /// rests on its limit under load (a straight knee in a pile) jitter and never sleep.
        /// [Range: 0..1] [Default: 0.05]
        float LimitBias = 0.05f;
        /// Keeps the two bodies from colliding with each other. [Default: true]
        bool DisableCollision = true;
    };
}
