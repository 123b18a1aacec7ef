#pragma once

#include "engine/math/Math.h"
#include "engine/physics/Bounds.h"
#include "engine/physics/PhysicsHandle.h"
#include "engine/physics/PhysicsPose.h"
#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"

#include <cstdint>
#include <vector>

namespace engine
{
    class Rigidbody;
    class PhysicsSystem;
    struct ColliderDesc;

    /// Base of the collision shapes of the scene: a box, sphere, capsule or triangle mesh placed at
    /// its object, offset by `m_center` (in the object's local space) and scaled by the object's
    /// scale. It joins the body of the nearest active `Rigidbody` at or above its object, or, when
    /// there is none, a static body of its own. A trigger notices what enters and leaves it
    /// (`Behaviour::OnTriggerEnter`) and pushes nothing. The physics layer is the one of the body's
    /// object: the collider's own object for a static collider, the rigid body's object otherwise.
    ///
    /// It enters the world when it is switched on in an active object and leaves it when switched
    /// off, deactivated or destroyed. The `PhysicsSystem` builds it lazily, before the next step or
    /// query, so creating many colliders in one frame costs one build each.
    class Collider : public Component
    {
    public:
        ~Collider() override;

        /// Trigger rather than solid. [Default: false]
        bool IsTrigger() const { return m_isTrigger; }
        void SetIsTrigger(bool isTrigger);
        /// Offset of the shape from the object's origin, in its local space. [Units: m] [Default: 0]
        const Vector3& GetCenter() const { return m_center; }
        void SetCenter(const Vector3& center);
        /// Coulomb friction of the surface; a rigid body takes that of its first solid collider.
        /// [Default: 0.5]
        float GetFriction() const { return m_friction; }
        void SetFriction(float friction);
        /// Bounciness of the surface. [Range: 0..1] [Default: 0]
        float GetBounciness() const { return m_bounciness; }
        void SetBounciness(float bounciness);

        /// The rigid body whose body carries the shape, or nullptr for a static collider.
        Rigidbody* GetAttachedRigidbody() const;
        /// The shape's world-space bounding box.
        virtual Bounds GetBounds() const = 0;
        /// Appends the shape's surface in world space, three vertices per triangle, for modules
        /// that need the geometry (the navigation bake). Boxes give 12 triangles, spheres and
        /// capsules coarse meshes. Each triangle's normal `cross(b - a, c - a)` points out of the
        /// shape (for a mesh collider, the side its triangles were authored facing).
        virtual void AppendWorldTriangles(std::vector<Vector3>& out) const = 0;

        void OnEnable() override;
        void OnDisable() override;

        template <class T>
        static void Reflect(TypeBuilder<T>& b)
        {
            b.Field("m_isTrigger", &Collider::m_isTrigger)
                .Field("m_center", &Collider::m_center)
                .Field("m_friction", &Collider::m_friction)
                .Field("m_bounciness", &Collider::m_bounciness);
        }

    protected:
        /// Fills the shape fields of `desc` (type and sizes, in the collider's own frame with the
        /// absolute scale `scale` applied); false when the settings make no shape (logged).
        virtual bool DescribeShape(ColliderDesc& desc, const Vector3& scale) = 0;
        /// Asks for a rebuild before the next step or query, after a change of the shape settings.
        void MarkShapeChanged();
        /// World placement of the shape's centre: the object's rotation, at `m_center`.
        Vector3 WorldCenter() const;
        /// The object's scale, without signs.
        Vector3 AbsoluteScale() const;

    private:
        friend class PhysicsSystem;

        bool m_isTrigger = false;
        Vector3 m_center{0.0f};
        float m_friction = 0.5f;
        float m_bounciness = 0.0f;

        // Kept by the PhysicsSystem.
        int m_systemIndex = -1;
        // Which body it joins must be looked at again; the shape must be built again.
        bool m_dirty = true;
        bool m_rebuild = true;
        Rigidbody* m_attached = nullptr;
        BodyId m_body;
        ColliderId m_shape;
        bool m_ownsBody = false;
        PhysicsPose m_builtLocal;
        Vector3 m_builtScale{1.0f};
    };
}
