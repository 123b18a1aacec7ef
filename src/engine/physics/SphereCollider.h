#pragma once

#include "engine/physics/Collider.h"

namespace engine
{
    /// A sphere of `m_radius`, times the largest axis of the object's scale.
    class SphereCollider final : public Collider
    {
    public:
        /// [Units: m] [Default: 0.5]
        float GetRadius() const { return m_radius; }
        void SetRadius(float radius);

        Bounds GetBounds() const override;
        void AppendWorldTriangles(std::vector<Vector3>& out) const override;

        static void Reflect(TypeBuilder<SphereCollider>& b)
        {
            Collider::Reflect(b);
            b.Field("m_radius", &SphereCollider::m_radius);
        }

    protected:
        bool DescribeShape(ColliderDesc& desc, const Vector3& scale) override;

    private:
        float WorldRadius() const;

        float m_radius = 0.5f;
    };
}
