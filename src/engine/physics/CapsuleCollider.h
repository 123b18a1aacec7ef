#pragma once

#include "engine/physics/Collider.h"

namespace engine
{
    /// A capsule along the object's local y axis: `m_height` end to end, caps included, with
    /// `m_radius`. The height follows the scale's y, the radius the larger of its x and z; the
    /// height is never less than the diameter.
    class CapsuleCollider final : public Collider
    {
    public:
        /// [Units: m] [Default: 0.5]
        float GetRadius() const { return m_radius; }
        void SetRadius(float radius);
        /// [Units: m] [Default: 2]
        float GetHeight() const { return m_height; }
        void SetHeight(float height);

        Bounds GetBounds() const override;
        void AppendWorldTriangles(std::vector<Vector3>& out) const override;

        static void Reflect(TypeBuilder<CapsuleCollider>& b)
        {
            Collider::Reflect(b);
            b.Field("m_radius", &CapsuleCollider::m_radius).Field("m_height", &CapsuleCollider::m_height);
        }

    protected:
        bool DescribeShape(ColliderDesc& desc, const Vector3& scale) override;

    private:
        void WorldSize(float& radius, float& halfStraight) const;

        float m_radius = 0.5f;
        float m_height = 2.0f;
    };
}
