/*
 * Copies vectors, quaternions and poses between glm and Bullet component by component, casting
 * between float and btScalar.
 */
#pragma once

// Private to engine_physics: conversions between the engine's glm types and Bullet's.

#include "engine/physics/PhysicsPose.h"

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace engine
{
    inline btVector3 ToBullet(const glm::vec3& v)
    {
        return btVector3(btScalar(v.x), btScalar(v.y), btScalar(v.z));
    }

    inline btQuaternion ToBullet(const glm::quat& q)
    {
        // Bullet takes w last, whereas the glm constructor used in ToGlm takes it first.
        return btQuaternion(btScalar(q.x), btScalar(q.y), btScalar(q.z), btScalar(q.w));
    }

    inline btTransform ToBullet(const PhysicsPose& pose)
    {
        // glm's normalize turns an all-zero quaternion into the identity.
        return btTransform(ToBullet(glm::normalize(pose.Rotation)), ToBullet(pose.Position));
    }

    inline glm::vec3 ToGlm(const btVector3& v)
    {
        return glm::vec3(float(v.x()), float(v.y()), float(v.z()));
    }

    inline glm::quat ToGlm(const btQuaternion& q)
    {
        return glm::quat(float(q.w()), float(q.x()), float(q.y()), float(q.z()));
    }

    inline PhysicsPose ToPose(const btTransform& t)
    {
        // btTransform stores a matrix, so the quaternion is recomputed and may return with every
        // sign flipped, which is the same rotation.
        return PhysicsPose{ToGlm(t.getOrigin()), ToGlm(t.getRotation())};
    }
}
