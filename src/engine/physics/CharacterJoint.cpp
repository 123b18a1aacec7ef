/*
 * Stores the cone and twist settings of a ball joint and hands them to the physics world when the
 * joint is created. Each setter ends in MarkChanged so that the joint is told of the new values.
 */
#include "engine/physics/CharacterJoint.h"

#include "engine/physics/ConeTwistJointDesc.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine
{
    void CharacterJoint::SetLimits(float swing1, float swing2, float twist)
    {
        m_swing1Limit = swing1;
        m_swing2Limit = swing2;
        m_twistLimit = twist;
        MarkChanged();
    }

    void CharacterJoint::SetSwingAxis(const Vector3& swingAxis)
    {
        m_swingAxis = swingAxis;
        MarkChanged();
    }

    // The twist axis goes in as the frame's x and the swing axis as its z, which is what gives the
    // spans in CreateIn their meaning.
    Quaternion CharacterJoint::LocalFrame() const
    {
        // The world's cone twists about the frame's x axis and swings first about its z axis.
        return Basis(GetAxis(), m_swingAxis);
    }

    JointId CharacterJoint::CreateIn(PhysicsWorld& world, BodyId connected, BodyId own, const PhysicsPose& frameA,
        const PhysicsPose& frameB) const
    {
        ConeTwistJointDesc desc;
        // The connected body is A and the joint's own body is B, so frameA and frameB must keep
        // that order.
        desc.BodyA = connected;
        desc.BodyB = own;
        desc.FrameA = frameA;
        desc.FrameB = frameB;
        desc.SwingSpan1 = m_swing1Limit;
        desc.SwingSpan2 = m_swing2Limit;
        desc.TwistSpan = m_twistLimit;
        desc.DisableCollision = !GetEnableCollision();
        return world.CreateConeTwistJoint(desc);
    }
}
