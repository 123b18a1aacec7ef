#pragma once

#include "engine/physics/PhysicsHandle.h"
#include "engine/physics/PhysicsPose.h"

namespace engine
{
    /// A ball joint limited to a cone, with a limited twist: a shoulder, a hip, a spine.
    ///
    /// Each body has a frame in its own space; the joint keeps the two frames' origins together.
    /// The frame's x axis is the twist axis; swing 1 turns about the frame's z axis and swing 2
    /// about its y axis. A static body may stand for the fixed world.
    struct ConeTwistJointDesc
    {
        BodyId BodyA;
        BodyId BodyB;
        /// Joint frame in body A's space.
        PhysicsPose FrameA;
        /// Joint frame in body B's space.
        PhysicsPose FrameB;
        /// Swing limit about the frame's z axis. [Units: degrees] [Default: 45]
        float SwingSpan1 = 45.0f;
        /// Swing limit about the frame's y axis. [Units: degrees] [Default: 45]
        float SwingSpan2 = 45.0f;
        /// Twist limit either way about the frame's x axis. [Units: degrees] [Default: 30]
        float TwistSpan = 30.0f;
        /// Share of a limit overshoot corrected per step. Bullet's usual 0.3 keeps a ragdoll joint
        /// that rests on its limit under load jittering, and its pile awake. [Range: 0..1]
        /// [Default: 0.1]
        float LimitBias = 0.1f;
        /// Keeps the two bodies from colliding with each other. [Default: true]
        bool DisableCollision = true;
    };
}
