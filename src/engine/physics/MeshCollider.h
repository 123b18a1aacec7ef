#pragma once

#include "engine/physics/Collider.h"

#include <cstdint>

namespace engine
{
    /// A triangle mesh in the object's local space (`m_vertices`, and `m_triangles` with three
    /// vertex indices per triangle), scaled with the object. Solid meshes only sit on static
    /// bodies: one below a rigid body is logged and left out of the world.
    class MeshCollider final : public Collider
    {
    public:
        const std::vector<Vector3>& GetVertices() const { return m_vertices; }
        const std::vector<int>& GetTriangles() const { return m_triangles; }
        /// Replaces the mesh.
        void SetMesh(std::vector<Vector3> vertices, std::vector<int> triangles);

        Bounds GetBounds() const override;
        void AppendWorldTriangles(std::vector<Vector3>& out) const override;

        static void Reflect(TypeBuilder<MeshCollider>& b)
        {
            Collider::Reflect(b);
            b.Field("m_vertices", &MeshCollider::m_vertices).Field("m_triangles", &MeshCollider::m_triangles);
        }

    protected:
        bool DescribeShape(ColliderDesc& desc, const Vector3& scale) override;

    private:
        /// True when every index names a vertex and they come in threes; logs the first fault.
        bool CheckTriangles() const;

        std::vector<Vector3> m_vertices;
        std::vector<int> m_triangles;
        // The shape's copy, scaled, handed to the world.
        std::vector<Vector3> m_scaledVertices;
        std::vector<std::uint32_t> m_indices;
    };
}
