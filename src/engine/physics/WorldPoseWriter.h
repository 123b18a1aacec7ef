#pragma once

#include "engine/math/Math.h"

#include <cstdint>

namespace engine
{
    class Transform;

    /// Puts transforms at world poses in bulk, as the physics write-back and the ragdoll's bones
    /// do every frame. Writes under the same parent reuse its inverse placement as long as the
    /// parent has not moved since, which spares the walk up the hierarchy for each sibling.
    class WorldPoseWriter
    {
    public:
        /// Puts `t` at world `position` and `rotation`; its scale stays as it is.
        void Write(Transform& t, const Vector3& position, const Quaternion& rotation);

    private:
        const Transform* m_parent = nullptr;
        std::uint32_t m_parentVersion = 0;
        Matrix4 m_inverse{1.0f};
        Quaternion m_inverseRotation{1, 0, 0, 0};
    };
}
