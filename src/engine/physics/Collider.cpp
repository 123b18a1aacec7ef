/*
 * Holds the settings common to the collision shapes and keeps the PhysicsSystem informed of them.
 * OnEnable registers the collider, setters mark it dirty while it is registered, and OnDisable or
 * the destructor removes it. An m_systemIndex of 0 or more means registered.
 */
#include "engine/physics/Collider.h"

#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace engine
{
    // The derived part is already destroyed here, so removal must not rely on DescribeShape or
    // other overrides.
    Collider::~Collider()
    {
        if (m_systemIndex >= 0)
            if (PhysicsSystem* system = PhysicsSystem::Existing())
                system->Remove(*this);
    }

    void Collider::SetIsTrigger(bool isTrigger)
    {
        // An unchanged value returns early and spares a rebuild.
        if (m_isTrigger == isTrigger)
            return;
        m_isTrigger = isTrigger;
        MarkShapeChanged();
    }

    void Collider::SetCenter(const Vector3& center)
    {
        m_center = center;
        MarkShapeChanged();
    }

    void Collider::SetFriction(float friction)
    {
        m_friction = friction;
        MarkShapeChanged();
    }

    void Collider::SetBounciness(float bounciness)
    {
        m_bounciness = bounciness;
        MarkShapeChanged();
    }

    Rigidbody* Collider::GetAttachedRigidbody() const
    {
        // The cached body counts only while the collider is registered and not dirty; otherwise
        // the walk starts at its own object and goes up, passing over inactive rigid bodies.
        if (m_systemIndex >= 0 && !m_dirty)
            return m_attached;
        // Not built yet: the body it will join.
        for (const Transform* t = &GetTransform(); t; t = t->GetParent())
            if (Rigidbody* body = t->GetGameObject().GetComponent<Rigidbody>(); body && body->IsActiveAndEnabled())
                return body;
        return nullptr;
    }

    void Collider::OnEnable()
    {
        PhysicsSystem::Get().Add(*this);
    }

    void Collider::OnDisable()
    {
        if (m_systemIndex >= 0)
            if (PhysicsSystem* system = PhysicsSystem::Existing())
                system->Remove(*this);
    }

    void Collider::MarkShapeChanged()
    {
        // While unregistered, a change just stays in its field.
        if (m_systemIndex >= 0)
            if (PhysicsSystem* system = PhysicsSystem::Existing())
                system->MarkDirty(*this);
    }

    Vector3 Collider::WorldCenter() const
    {
        return GetTransform().TransformPoint(m_center);
    }

    Vector3 Collider::AbsoluteScale() const
    {
        // Dropping signs keeps sizes positive on mirrored objects: (-2, 1, 1) becomes (2, 1, 1).
        return glm::abs(GetTransform().GetLossyScale());
    }
}
