#pragma once

#include "engine/physics/Collider.h"

namespace engine
{
    /// A box of `m_size` (full extents along the object's local axes, times its scale).
    class BoxCollider final : public Collider
    {
    public:
        /// [Units: m] [Default: (1, 1, 1)]
        const Vector3& GetSize() const { return m_size; }
        void SetSize(const Vector3& size);

        Bounds GetBounds() const override;
        void AppendWorldTriangles(std::vector<Vector3>& out) const override;

        static void Reflect(TypeBuilder<BoxCollider>& b)
        {
            Collider::Reflect(b);
            b.Field("m_size", &BoxCollider::m_size);
        }

    protected:
        bool DescribeShape(ColliderDesc& desc, const Vector3& scale) override;

    private:
        Vector3 HalfExtents() const;

        Vector3 m_size{1.0f};
    };
}
