/*
 * Sizes a sphere as the absolute radius times the largest scale axis, and uses that size for its
 * bounds, surface triangles and shape description.
 */
#include "engine/physics/SphereCollider.h"

#include "engine/log/Log.h"
#include "engine/physics/ColliderDesc.h"
#include "engine/physics/ShapeGeometry.h"
#include "engine/scene/GameObject.h"

namespace engine
{
    void SphereCollider::SetRadius(float radius)
    {
        m_radius = radius;
        MarkShapeChanged();
    }

    float SphereCollider::WorldRadius() const
    {
        const Vector3 scale = AbsoluteScale();
        // A radius of -0.5 under scale (1, 3, 2) gives 1.5.
        return std::abs(m_radius) * std::max({scale.x, scale.y, scale.z});
    }

    Bounds SphereCollider::GetBounds() const
    {
        const Vector3 center = WorldCenter();
        const Vector3 reach(WorldRadius());
        return Bounds{center - reach, center + reach};
    }

    void SphereCollider::AppendWorldTriangles(std::vector<Vector3>& out) const
    {
        // With no straight part the two equator rings coincide, and the zero-area triangles
        // between them are dropped.
        shapes::AppendCapsule(out, WorldCenter(), GetTransform().GetRotation(), WorldRadius(), 0.0f);
    }

    bool SphereCollider::DescribeShape(ColliderDesc& desc, const Vector3& scale)
    {
        desc.Type = ShapeType::Sphere;
        desc.Radius = std::abs(m_radius) * std::max({scale.x, scale.y, scale.z});
        // A negative radius passes by its size; on rejection `desc` already holds the type and
        // radius.
        if (desc.Radius < 1.0e-4f)
        {
            Log::Warning("[Physics] SphereCollider on \"" + GetGameObject().GetName()
                + "\": the radius must be above 0.0001 m; it stays out of the world");
            return false;
        }
        return true;
    }
}
