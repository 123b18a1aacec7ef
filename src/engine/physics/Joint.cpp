/*
 * Keeps a joint's settings and passes each change of its state on to the physics system. Enabling
 * adds the joint there, while disabling or destroying removes it and a setter marks it dirty. The
 * system index gates the last two paths: while it is negative, nothing is removed or marked.
 */
#include "engine/physics/Joint.h"

#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Transform.h"

namespace engine
{
    Joint::~Joint()
    {
        if (m_systemIndex >= 0)
            if (PhysicsSystem* system = PhysicsSystem::Existing())
                system->Remove(*this);
    }

    void Joint::SetConnectedBody(Rigidbody* body)
    {
        m_connectedBody = body;
        MarkChanged();
    }

    void Joint::SetAnchor(const Vector3& anchor)
    {
        m_anchor = anchor;
        MarkChanged();
    }

    void Joint::SetAxis(const Vector3& axis)
    {
        m_axis = axis;
        MarkChanged();
    }

    PhysicsPose Joint::GetLocalFrame() const
    {
        // The pose has no scale of its own, so the anchor takes it: anchor (0, 1, 0) on an object
        // scaled by 2 gives (0, 2, 0).
        return PhysicsPose{m_anchor * GetTransform().GetLossyScale(), LocalFrame()};
    }

    bool Joint::IsActiveInWorld() const
    {
        if (m_systemIndex < 0 || !m_joint)
            return false;
        PhysicsSystem* system = PhysicsSystem::Existing();
        return system && system->GetWorld().IsAlive(m_joint);
    }

    void Joint::OnEnable()
    {
        PhysicsSystem::Get().Add(*this);
    }

    void Joint::OnDisable()
    {
        if (m_systemIndex >= 0)
            if (PhysicsSystem* system = PhysicsSystem::Existing())
                system->Remove(*this);
    }

    void Joint::MarkChanged()
    {
        if (m_systemIndex >= 0)
            if (PhysicsSystem* system = PhysicsSystem::Existing())
                system->MarkDirty(*this);
    }

    Quaternion Joint::Basis(const Vector3& x, const Vector3& z)
    {
        const Vector3 ax = math::Normalized(x);
        // A unit vector has squared length 1, so a value below 0.5 means `x` gave no direction.
        if (glm::dot(ax, ax) < 0.5f)
            return math::Identity();
        // Takes out the part of `z` along `ax`: with x (1, 0, 0), z (1, 1, 0) leaves (0, 1, 0).
        Vector3 az = z - glm::dot(z, ax) * ax;
        if (glm::dot(az, az) < 1e-8f)
        {
            // Any axis square to x will do.
            const Vector3 helper = std::abs(ax.y) < 0.9f ? math::c_Up : math::c_Right;
            az = helper - glm::dot(helper, ax) * ax;
        }
        az = glm::normalize(az);
        // This order makes the basis right-handed, which the conversion to a quaternion needs.
        const Vector3 ay = glm::cross(az, ax);
        return glm::normalize(glm::quat_cast(glm::mat3(ax, ay, az)));
    }
}
