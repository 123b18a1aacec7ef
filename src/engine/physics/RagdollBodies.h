#pragma once

#include "engine/physics/PhysicsHandle.h"
#include "engine/physics/PhysicsPose.h"

#include <vector>

namespace engine
{
    class PhysicsWorld;
    struct RagdollRigDesc;

    /// The bodies, colliders and joints made from a rig, index for index with its bones and joints.
    struct RagdollBodies
    {
        std::vector<BodyId> Bodies;
        std::vector<ColliderId> Colliders;
        std::vector<JointId> Joints;
    };

    /// Builds a rig into the world at `root` (the rig's root pose in world space), every body on
    /// `layer`, dynamic or kinematic. Each body's user data is `userData`.
    RagdollBodies CreateRagdollBodies(PhysicsWorld& world, const RagdollRigDesc& rig, const PhysicsPose& root,
        int layer, bool kinematic = false, void* userData = nullptr);

    /// Destroys what `CreateRagdollBodies` made and empties the lists.
    void DestroyRagdollBodies(PhysicsWorld& world, RagdollBodies& ragdoll);
}
