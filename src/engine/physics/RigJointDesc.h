#pragma once

#include "engine/physics/PhysicsPose.h"

#include <string>

namespace engine
{
    /// Kind of joint between two bones of a rig.
    enum class RigJointType
    {
        /// `ConeTwistJointDesc`: x axis of the frame is the twist axis.
        ConeTwist,
        /// `HingeJointDesc`: turns about the frame's z axis.
        Hinge,
    };

    /// One joint of a ragdoll rig, with its frame in the rig's rest pose.
    struct RigJointDesc
    {
        std::string Name;
        RigJointType Type = RigJointType::ConeTwist;
        /// Bone index of the joint's first body.
        int Parent = 0;
        /// Bone index of the joint's second body.
        int Child = 0;
        /// Joint frame relative to the rig root; both bones share it at rest.
        PhysicsPose Frame;
        /// Cone: swing limit about the frame's z axis. [Units: degrees]
        float SwingSpan1 = 30.0f;
        /// Cone: swing limit about the frame's y axis. [Units: degrees]
        float SwingSpan2 = 30.0f;
        /// Cone: twist limit either way about the frame's x axis. [Units: degrees]
        float TwistSpan = 20.0f;
        /// Hinge: lowest angle. [Units: degrees]
        float LowerLimit = 0.0f;
        /// Hinge: highest angle. [Units: degrees]
        float UpperLimit = 90.0f;
    };
}
