#pragma once

#include "engine/math/Math.h"
#include "engine/physics/PhysicsHandle.h"
#include "engine/physics/PhysicsPose.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflection.h"

namespace engine
{
    class PhysicsSystem;
    class PhysicsWorld;

    /// Base of the joints that tie the `Rigidbody` on their object to `m_connectedBody` (or to the
    /// fixed world when that is empty). The joint's pivot is `m_anchor` and its main axis `m_axis`,
    /// both in the object's local space. The pose the two bodies have when the joint is made is its
    /// rest pose: angles and limits count from there.
    ///
    /// It is made once both bodies are in the world, and goes when either leaves it or the joint is
    /// switched off; it comes back with them.
    class Joint : public Component
    {
    public:
        ~Joint() override;

        /// The other body; empty ties the joint to the world.
        Rigidbody* GetConnectedBody() const { return m_connectedBody.Get(); }
        void SetConnectedBody(Rigidbody* body);
        /// Pivot in the object's local space. [Units: m] [Default: 0]
        const Vector3& GetAnchor() const { return m_anchor; }
        void SetAnchor(const Vector3& anchor);
        /// Main axis in the object's local space. [Default: (1, 0, 0)]
        const Vector3& GetAxis() const { return m_axis; }
        void SetAxis(const Vector3& axis);
        /// Whether the two bodies still collide with each other. [Default: false]
        bool GetEnableCollision() const { return m_enableCollision; }
        /// The joint's frame in its own body's space: the anchor (scaled with the object), turned so
        /// that the world's joint of this kind reads its axes from it.
        PhysicsPose GetLocalFrame() const;
        /// True while the joint acts in the world.
        bool IsActiveInWorld() const;

        void OnEnable() override;
        void OnDisable() override;

        template <class T>
        static void Reflect(TypeBuilder<T>& b)
        {
            b.Field("m_connectedBody", &Joint::m_connectedBody)
                .Field("m_anchor", &Joint::m_anchor)
                .Field("m_axis", &Joint::m_axis)
                .Field("m_enableCollision", &Joint::m_enableCollision);
        }

    protected:
        /// The joint frame's rotation in the object's space, as the world's joint of this kind
        /// reads it (a hinge turns about the frame's z axis, a cone twists about its x axis).
        virtual Quaternion LocalFrame() const = 0;
        /// Makes the joint in `world` between `connected` (A) and `own` (B); `frameA` and `frameB`
        /// are the joint frame in each body's space.
        virtual JointId CreateIn(PhysicsWorld& world, BodyId connected, BodyId own, const PhysicsPose& frameA,
            const PhysicsPose& frameB) const = 0;
        /// The rotation whose x axis is `x` and whose z axis is `z` made square to it (any square
        /// axis when `z` runs along `x`).
        static Quaternion Basis(const Vector3& x, const Vector3& z);
        /// Asks for the joint to be made again after a change of its settings.
        void MarkChanged();
        /// The world's joint; invalid while it is not in the world.
        JointId GetJointId() const { return m_joint; }

    private:
        friend class PhysicsSystem;

        Ref<Rigidbody> m_connectedBody;
        Vector3 m_anchor{0.0f};
        Vector3 m_axis{1.0f, 0.0f, 0.0f};
        bool m_enableCollision = false;

        // Kept by the PhysicsSystem.
        int m_systemIndex = -1;
        JointId m_joint;
        BodyId m_bodyA;
        BodyId m_bodyB;
        bool m_warnedNoBody = false;
    };
}
