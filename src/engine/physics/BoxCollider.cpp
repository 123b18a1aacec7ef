/*
 * Turns the box's size, the centre offset and the object's transform into world bounds, world
 * triangles and the description used to build the physics shape. The first two read the transform
 * live through HalfExtents, while DescribeShape works from the scale it is handed.
 */
#include "engine/physics/BoxCollider.h"

#include "engine/log/Log.h"
#include "engine/physics/ColliderDesc.h"
#include "engine/physics/ShapeGeometry.h"
#include "engine/scene/GameObject.h"

namespace engine
{
    void BoxCollider::SetSize(const Vector3& size)
    {
        m_size = size;
        MarkShapeChanged();
    }

    Vector3 BoxCollider::HalfExtents() const
    {
        return 0.5f * glm::abs(m_size) * AbsoluteScale();
    }

    Bounds BoxCollider::GetBounds() const
    {
        const Vector3 center = WorldCenter();
        const Matrix4 rotation = glm::mat4_cast(GetTransform().GetRotation());
        // Each world axis gathers the box's extents along it.
        const Vector3 half = HalfExtents();
        Vector3 reach(0.0f);
        // Absolute values keep opposite corners from cancelling: half extents (2, 1, 1) turned 45
        // degrees about z reach 0.707 * 2 + 0.707 * 1 = 2.12 along world x.
        for (int axis = 0; axis < 3; ++axis)
            reach += glm::abs(Vector3(rotation[axis])) * half[axis];
        return Bounds{center - reach, center + reach};
    }

    void BoxCollider::AppendWorldTriangles(std::vector<Vector3>& out) const
    {
        shapes::AppendBox(out, WorldCenter(), GetTransform().GetRotation(), HalfExtents());
    }

    bool BoxCollider::DescribeShape(ColliderDesc& desc, const Vector3& scale)
    {
        desc.Type = ShapeType::Box;
        desc.HalfExtents = 0.5f * glm::abs(m_size) * scale;
        // Tests half sizes, hence twice the figure in the message; a zero size or scale on one
        // axis is enough to fail.
        if (std::min({desc.HalfExtents.x, desc.HalfExtents.y, desc.HalfExtents.z}) < 1.0e-4f)
        {
            Log::Warning("[Physics] BoxCollider on \"" + GetGameObject().GetName()
                + "\": every side must be above 0.0002 m; it stays out of the world");
            return false;
        }
        return true;
    }
}
