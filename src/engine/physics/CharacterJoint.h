#pragma once

#include "engine/physics/Joint.h"

namespace engine
{
    /// A ball joint held in a cone, with a limited twist about its axis: shoulders, hips, a spine,
    /// a neck. `m_axis` is the twist axis (along the limb, say); the first swing turns about
    /// `m_swingAxis`, the second about the axis square to both.
    class CharacterJoint final : public Joint
    {
    public:
        /// Axis of the first swing, in the object's local space. [Default: (0, 0, 1)]
        const Vector3& GetSwingAxis() const { return m_swingAxis; }
        void SetSwingAxis(const Vector3& swingAxis);
        /// Swing limit about `m_swingAxis`. [Units: degrees] [Default: 45]
        float GetSwing1Limit() const { return m_swing1Limit; }
        /// Swing limit about the third axis. [Units: degrees] [Default: 45]
        float GetSwing2Limit() const { return m_swing2Limit; }
        /// Twist limit either way about `m_axis`. [Units: degrees] [Default: 30]
        float GetTwistLimit() const { return m_twistLimit; }
        void SetLimits(float swing1, float swing2, float twist);

        static void Reflect(TypeBuilder<CharacterJoint>& b)
        {
            Joint::Reflect(b);
            b.Field("m_swingAxis", &CharacterJoint::m_swingAxis)
                .Field("m_swing1Limit", &CharacterJoint::m_swing1Limit)
                .Field("m_swing2Limit", &CharacterJoint::m_swing2Limit)
                .Field("m_twistLimit", &CharacterJoint::m_twistLimit);
        }

    protected:
        Quaternion LocalFrame() const override;
        JointId CreateIn(PhysicsWorld& world, BodyId connected, BodyId own, const PhysicsPose& frameA,
            const PhysicsPose& frameB) const override;

    private:
        friend class PhysicsSystem;
        Vector3 m_swingAxis{0.0f, 0.0f, 1.0f};
        float m_swing1Limit = 45.0f;
        float m_swing2Limit = 45.0f;
        float m_twistLimit = 30.0f;
    };
}
