#include "engine/physics/WorldPoseWriter.h"

#include "engine/scene/Transform.h"

namespace engine
{
    void WorldPoseWriter::Write(Transform& t, const Vector3& position, const Quaternion& rotation)
    {
        const Transform* parent = t.GetParent();
        if (!parent)
        {
            t.SetLocalPositionAndRotation(position, rotation);
            return;
        }
        if (parent != m_parent || parent->Version() != m_parentVersion)
        {
            m_parent = parent;
            m_parentVersion = parent->Version();
            m_inverse = glm::inverse(parent->LocalToWorld());
            m_inverseRotation = glm::inverse(parent->GetRotation());
        }
        // The same split as Transform::SetPosition and SetRotation: the position through the
        // parent's whole placement, the rotation through its rotations alone.
        t.SetLocalPositionAndRotation(Vector3(m_inverse * Vector4(position, 1.0f)), m_inverseRotation * rotation);
    }
}
