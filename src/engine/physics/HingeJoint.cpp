/*
 * Stores a hinge's axis limits, builds its joint frame and creates it in the physics world, from
 * which the current angle is then read.
 */
#include "engine/physics/HingeJoint.h"

#include "engine/physics/HingeJointDesc.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine
{
    void HingeJoint::SetLimits(bool useLimits, float lower, float upper)
    {
        m_useLimits = useLimits;
        m_lowerLimit = lower;
        m_upperLimit = upper;
        MarkChanged();
    }

    float HingeJoint::GetAngle() const
    {
        // This test must come first, because the result of Existing() is used below without a null
        // check.
        if (!IsActiveInWorld())
            return 0.0f;
        return PhysicsSystem::Existing()->GetWorld().GetHingeAngle(GetJointId());
    }

    Quaternion HingeJoint::LocalFrame() const
    {
        // The world's hinge turns about the frame's z axis.
        const Vector3 axis = GetAxis();
        // The helper must not be parallel to the axis, or the cross product vanishes. An axis of
        // (0, 1, 0) has y = 1 and takes c_Right; the switch comes within about 26 degrees of
        // vertical.
        const Vector3 helper = std::abs(math::Normalized(axis).y) < 0.9f ? math::c_Up : math::c_Right;
        return Basis(glm::cross(helper, axis), axis);
    }

    JointId HingeJoint::CreateIn(PhysicsWorld& world, BodyId connected, BodyId own, const PhysicsPose& frameA,
        const PhysicsPose& frameB) const
    {
        HingeJointDesc desc;
        desc.BodyA = connected;
        desc.BodyB = own;
        desc.FrameA = frameA;
        desc.FrameB = frameB;
        desc.UseLimits = m_useLimits;
        desc.LowerLimit = m_lowerLimit;
        desc.UpperLimit = m_upperLimit;
        // The component stores whether collision is enabled, the description whether it is
        // disabled, hence the negation.
        desc.DisableCollision = !GetEnableCollision();
        return world.CreateHingeJoint(desc);
    }
}
