#pragma once

#include "engine/physics/Joint.h"

namespace engine
{
    /// A hinge turning about `m_axis`, between limits when `m_useLimits` is set: an elbow, a
    /// knee, a door.
    class HingeJoint final : public Joint
    {
    public:
        /// [Default: false]
        bool GetUseLimits() const { return m_useLimits; }
        /// Lowest angle from the rest pose. [Units: degrees] [Default: -90]
        float GetLowerLimit() const { return m_lowerLimit; }
        /// Highest angle from the rest pose. [Units: degrees] [Default: 90]
        float GetUpperLimit() const { return m_upperLimit; }
        void SetLimits(bool useLimits, float lower, float upper);
        /// Current angle from the rest pose about the axis; 0 while the joint is not in the world.
        /// [Units: degrees]
        float GetAngle() const;

        static void Reflect(TypeBuilder<HingeJoint>& b)
        {
            Joint::Reflect(b);
            b.Field("m_useLimits", &HingeJoint::m_useLimits)
                .Field("m_lowerLimit", &HingeJoint::m_lowerLimit)
                .Field("m_upperLimit", &HingeJoint::m_upperLimit);
        }

    protected:
        Quaternion LocalFrame() const override;
        JointId CreateIn(PhysicsWorld& world, BodyId connected, BodyId own, const PhysicsPose& frameA,
            const PhysicsPose& frameB) const override;

    private:
        bool m_useLimits = false;
        float m_lowerLimit = -90.0f;
        float m_upperLimit = 90.0f;
    };
}
