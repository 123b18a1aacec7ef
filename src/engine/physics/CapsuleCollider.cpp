/*
 * Sizes a capsule from its radius, height and scale, then gives it out as world bounds, world
 * triangles or a physics shape description. Bounds and triangles share WorldSize, which splits the
 * capsule into a radius and half its straight part. DescribeShape applies the same rules to the
 * scale it is given, so a change to one must be made in the other.
 */
#include "engine/physics/CapsuleCollider.h"

#include "engine/log/Log.h"
#include "engine/physics/ColliderDesc.h"
#include "engine/physics/ShapeGeometry.h"
#include "engine/scene/GameObject.h"

namespace engine
{
    void CapsuleCollider::SetRadius(float radius)
    {
        m_radius = radius;
        MarkShapeChanged();
    }

    void CapsuleCollider::SetHeight(float height)
    {
        m_height = height;
        MarkShapeChanged();
    }

    void CapsuleCollider::WorldSize(float& radius, float& halfStraight) const
    {
        const Vector3 scale = AbsoluteScale();
        radius = std::abs(m_radius) * std::max(scale.x, scale.z);
        // With scale 1, radius 0.5 and height 2 leave a half straight part of 0.5; a height of 0.6
        // is raised to 1, which leaves 0, a plain sphere.
        const float height = std::max(std::abs(m_height) * scale.y, 2.0f * radius);
        halfStraight = 0.5f * height - radius;
    }

    Bounds CapsuleCollider::GetBounds() const
    {
        float radius = 0.0f;
        float halfStraight = 0.0f;
        WorldSize(radius, halfStraight);
        const Vector3 center = WorldCenter();
        const Vector3 axis = GetTransform().GetRotation() * math::c_Up * halfStraight;
        // Starts inverted, so the first Encapsulate sets both corners; the two cap centres are
        // then padded by the radius on each axis.
        Bounds bounds;
        bounds.Encapsulate(center + axis);
        bounds.Encapsulate(center - axis);
        bounds.min -= Vector3(radius);
        bounds.max += Vector3(radius);
        return bounds;
    }

    void CapsuleCollider::AppendWorldTriangles(std::vector<Vector3>& out) const
    {
        float radius = 0.0f;
        float halfStraight = 0.0f;
        WorldSize(radius, halfStraight);
        shapes::AppendCapsule(out, WorldCenter(), GetTransform().GetRotation(), radius, halfStraight);
    }

    bool CapsuleCollider::DescribeShape(ColliderDesc& desc, const Vector3& scale)
    {
        desc.Type = ShapeType::Capsule;
        desc.Radius = std::abs(m_radius) * std::max(scale.x, scale.z);
        desc.Height = std::max(std::abs(m_height) * scale.y, 2.0f * desc.Radius);
        // Only the radius needs a test, since the height was just raised to at least the diameter.
        if (desc.Radius < 1.0e-4f)
        {
            Log::Warning("[Physics] CapsuleCollider on \"" + GetGameObject().GetName()
                + "\": the radius must be above 0.0001 m; it stays out of the world");
            return false;
        }
        return true;
    }
}
