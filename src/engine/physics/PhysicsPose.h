#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace engine
{
    /// A rigid placement: world space for bodies, the parent's space for collider offsets and
    /// joint frames. Left-handed, y up, +z forward; the physics itself does not depend on it.
    struct PhysicsPose
    {
        glm::vec3 Position{0.0f};
        glm::quat Rotation = glm::identity<glm::quat>();
    };

    /// `child` given in `parent`'s space, put into the space `parent` is given in.
    inline PhysicsPose operator*(const PhysicsPose& parent, const PhysicsPose& child)
    {
        return PhysicsPose{parent.Position + parent.Rotation * child.Position, parent.Rotation * child.Rotation};
    }

    /// The pose that undoes `pose`: `Inverse(p) * p` is the identity.
    inline PhysicsPose Inverse(const PhysicsPose& pose)
    {
        const glm::quat inverse = glm::inverse(pose.Rotation);
        return PhysicsPose{inverse * -pose.Position, inverse};
    }

    /// A point given in `pose`'s frame, in the space `pose` is given in.
    inline glm::vec3 TransformPoint(const PhysicsPose& pose, glm::vec3 point)
    {
        return pose.Position + pose.Rotation * point;
    }
}
