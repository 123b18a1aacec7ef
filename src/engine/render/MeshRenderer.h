#pragma once

#include "engine/render/PrimitiveType.h"
#include "engine/render/Renderer.h"

namespace engine
{
    /// Draws one built-in primitive mesh at its object: the unit mesh is scaled by `m_size`, turned
    /// by `m_rotation` and moved by `m_offset` in the object's local space, then placed by the
    /// object's transform. Meshes are low-poly and flat-shaded.
    class MeshRenderer final : public Renderer
    {
    public:
        /// [Default: Box]
        PrimitiveType GetMesh() const { return m_mesh; }
        void SetMesh(PrimitiveType mesh) { m_mesh = mesh; }
        /// Scale of the unit mesh in the object's space. [Units: m] [Default: (1, 1, 1)]
        const Vector3& GetSize() const { return m_size; }
        void SetSize(const Vector3& size) { m_size = size; }
        /// Centre of the mesh in the object's space. [Units: m] [Default: (0, 0, 0)]
        const Vector3& GetOffset() const { return m_offset; }
        void SetOffset(const Vector3& offset) { m_offset = offset; }
        /// Turn of the mesh in the object's space (Euler degrees in content). [Default: none]
        const Quaternion& GetRotation() const { return m_rotation; }
        void SetRotation(const Quaternion& rotation) { m_rotation = rotation; }

        /// Mesh-to-world matrix of this frame.
        Matrix4 LocalToWorld() const;

        void OnEnable() override;
        void OnDisable() override;

        static void Reflect(TypeBuilder<MeshRenderer>& b)
        {
            Renderer::Reflect(b);
            b.Field("m_mesh", &MeshRenderer::m_mesh);
            b.Field("m_size", &MeshRenderer::m_size);
            b.Field("m_offset", &MeshRenderer::m_offset);
            b.Field("m_rotation", &MeshRenderer::m_rotation);
        }

    private:
        PrimitiveType m_mesh = PrimitiveType::Box;
        Vector3 m_size{1.0f};
        Vector3 m_offset{0.0f};
        Quaternion m_rotation{1, 0, 0, 0};
    };
}
