/*
 * Turns a ragdoll description into live bodies, colliders and joints of a physics world, and takes
 * them out again. Creation walks the bones first and the joints second, because each joint finds
 * its two bodies through the bone indices stored in the rig. The caller keeps the returned ids and
 * passes them back, with the same world, to have everything destroyed.
 */
#include "engine/physics/RagdollBodies.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RagdollRigDesc.h"

namespace engine
{
    // No bone or joint is skipped, so entry i of each list belongs to entry i of the rig. A rig
    // without bones or joints gives empty lists.
    RagdollBodies CreateRagdollBodies(PhysicsWorld& world, const RagdollRigDesc& rig, const PhysicsPose& root,
        int layer, bool kinematic, void* userData)
    {
        RagdollBodies ragdoll;
        ragdoll.Bodies.reserve(rig.Bones.size());
        ragdoll.Colliders.reserve(rig.Bones.size());
        for (const RigBoneDesc& bone : rig.Bones)
        {
            BodyDesc body;
            // Bone poses are relative to the rig root, so the root goes on the left. With an
            // unrotated root at (5, 0, 2), hips at (0, 0.95, 0) land at (5, 0.95, 2).
            body.Pose = root * bone.Pose;
            body.Mass = bone.Mass;
            body.Kinematic = kinematic;
            body.LinearDamping = rig.LinearDamping;
            body.AngularDamping = rig.AngularDamping;
            body.Friction = rig.Friction;
            body.Restitution = rig.Restitution;
            body.SleepLinearThreshold = rig.SleepLinearThreshold;
            body.SleepAngularThreshold = rig.SleepAngularThreshold;
            body.Layer = layer;
            body.UserData = userData;
            const BodyId id = world.CreateBody(body);

            // The body has to exist by now, since the collider is attached through its id. All
            // sizes are copied whatever the shape, so a capsule also carries box half sizes.
            ColliderDesc collider;
            collider.Type = bone.Shape;
            collider.HalfExtents = bone.HalfExtents;
            collider.Radius = bone.Radius;
            collider.Height = bone.Height;
            collider.UserData = userData;
            ragdoll.Bodies.push_back(id);
            ragdoll.Colliders.push_back(world.AddCollider(id, collider));
        }

        ragdoll.Joints.reserve(rig.Joints.size());
        for (std::size_t j = 0; j < rig.Joints.size(); ++j)
        {
            const RigJointDesc& joint = rig.Joints[j];
            // Both bones meet in the joint's frame; each gets it in its own space.
            const PhysicsPose frameA = rig.JointFrameInBone(static_cast<int>(j), joint.Parent);
            const PhysicsPose frameB = rig.JointFrameInBone(static_cast<int>(j), joint.Child);
            // Precondition: Parent and Child are valid bone indices, as they are used here without
            // a check. The -1 of a root bone's own parent must not turn up in a joint.
            const BodyId a = ragdoll.Bodies[static_cast<std::size_t>(joint.Parent)];
            const BodyId b = ragdoll.Bodies[static_cast<std::size_t>(joint.Child)];
            if (joint.Type == RigJointType::ConeTwist)
            {
                ConeTwistJointDesc desc;
                desc.BodyA = a;
                desc.BodyB = b;
                desc.FrameA = frameA;
                desc.FrameB = frameB;
                desc.SwingSpan1 = joint.SwingSpan1;
                desc.SwingSpan2 = joint.SwingSpan2;
                desc.TwistSpan = joint.TwistSpan;
                ragdoll.Joints.push_back(world.CreateConeTwistJoint(desc));
            }
            else
            {
                // Every type other than ConeTwist ends up here, so a new joint type needs its own
                // branch.
                HingeJointDesc desc;
                desc.BodyA = a;
                desc.BodyB = b;
                desc.FrameA = frameA;
                desc.FrameB = frameB;
                desc.LowerLimit = joint.LowerLimit;
                desc.UpperLimit = joint.UpperLimit;
                ragdoll.Joints.push_back(world.CreateHingeJoint(desc));
            }
        }
        return ragdoll;
    }

    void DestroyRagdollBodies(PhysicsWorld& world, RagdollBodies& ragdoll)
    {
        // Joints go before bodies, so none is left tied to a destroyed body. The liveness test
        // skips ids whose object has already gone.
        for (JointId joint : ragdoll.Joints)
            if (world.IsAlive(joint))
                world.DestroyJoint(joint);
        for (BodyId body : ragdoll.Bodies)
            if (world.IsAlive(body))
                world.DestroyBody(body);
        // Dropping the stale ids makes a second call do nothing.
        ragdoll = RagdollBodies{};
    }
}
