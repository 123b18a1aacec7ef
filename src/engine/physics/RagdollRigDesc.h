#pragma once

#include "engine/physics/RigBoneDesc.h"
#include "engine/physics/RigJointDesc.h"

#include <string_view>
#include <vector>

namespace engine
{
    /// The bodies and joints of a ragdoll in its rest pose, with the settings every bone shares.
    /// Plain data: `CreateRagdollBodies` turns it into bodies and joints of a world.
    struct RagdollRigDesc
    {
        /// Bones, parents before children.
        std::vector<RigBoneDesc> Bones;
        std::vector<RigJointDesc> Joints;
        /// [Units: 1/s] [Default: 0.05]
        float LinearDamping = 0.05f;
        /// [Units: 1/s] [Default: 0.85]
        float AngularDamping = 0.85f;
        /// [Default: 0.8]
        float Friction = 0.8f;
        /// [Default: 0]
        float Restitution = 0.0f;
        /// [Units: m/s] [Default: 0.8]
        float SleepLinearThreshold = 0.8f;
        /// [Units: rad/s] [Default: 1]
        float SleepAngularThreshold = 1.0f;

        /// Index of the named bone; -1 when there is none.
        int FindBone(std::string_view name) const;
        /// Index of the named joint; -1 when there is none.
        int FindJoint(std::string_view name) const;
        /// A joint's frame in the space of one of its bones (its parent or its child).
        PhysicsPose JointFrameInBone(int joint, int bone) const;
    };

    /// The humanoid rig of the game's enemies, `height` tall (1.8 m by default): 11 bodies (box
    /// hips and chest, sphere head, capsule limbs) and 10 joints (cone-twist spine, neck,
    /// shoulders and hips; hinge elbows and knees). It stands on the root, faces +z, right hand
    /// towards +x, arms hanging. Sizes scale with the height, masses with its cube.
    RagdollRigDesc BuildHumanoidRig(float height = 1.8f);
}
