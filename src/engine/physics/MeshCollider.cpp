/*
 * Holds a triangle mesh in local space and turns it into world-space points for bounds and
 * triangle lists, or into a scaled copy that describes the shape to the physics world. Storing a
 * mesh checks nothing; the indices are checked when they are used, with a warning when the shape
 * is described and silently when triangles are appended.
 */
#include "engine/physics/MeshCollider.h"

#include "engine/log/Log.h"
#include "engine/physics/ColliderDesc.h"
#include "engine/scene/GameObject.h"

#include <string>

namespace engine
{
    void MeshCollider::SetMesh(std::vector<Vector3> vertices, std::vector<int> triangles)
    {
        m_vertices = std::move(vertices);
        m_triangles = std::move(triangles);
        MarkShapeChanged();
    }

    bool MeshCollider::CheckTriangles() const
    {
        const auto fail = [this](const std::string& what) {
            Log::Warning("[Physics] MeshCollider on \"" + GetGameObject().GetName() + "\": " + what
                + "; it stays out of the world");
            return false;
        };
        if (m_triangles.empty() || m_triangles.size() % 3 != 0)
            return fail("m_triangles needs three vertex indices per triangle, got "
                + std::to_string(m_triangles.size()));
        // With 4 vertices, index 3 passes and 4 fails; the first bad index ends the check.
        for (size_t i = 0; i < m_triangles.size(); ++i)
            if (m_triangles[i] < 0 || static_cast<size_t>(m_triangles[i]) >= m_vertices.size())
                return fail("m_triangles[" + std::to_string(i) + "] = " + std::to_string(m_triangles[i])
                    + " names no vertex (there are " + std::to_string(m_vertices.size()) + ")");
        return true;
    }

    Bounds MeshCollider::GetBounds() const
    {
        Bounds bounds;
        const Transform& t = GetTransform();
        // Goes over the vertices rather than the triangles, so a vertex that no triangle names
        // still widens the bounds.
        for (const Vector3& v : m_vertices)
            bounds.Encapsulate(t.TransformPoint(GetCenter() + v));
        // Without vertices the box shrinks to a single point at the collider's centre.
        if (!bounds.IsValid())
            bounds = Bounds{WorldCenter(), WorldCenter()};
        return bounds;
    }

    void MeshCollider::AppendWorldTriangles(std::vector<Vector3>& out) const
    {
        if (m_triangles.size() % 3 != 0)
            return;
        const Transform& t = GetTransform();
        // All indices are checked before the first point is added, so `out` receives the whole
        // mesh or stays as it was.
        for (size_t i = 0; i < m_triangles.size(); ++i)
        {
            if (m_triangles[i] < 0 || static_cast<size_t>(m_triangles[i]) >= m_vertices.size())
                return;
        }
        out.reserve(out.size() + m_triangles.size());
        // Shared vertices are repeated: a quad of 4 vertices and 6 indices adds 6 points.
        for (int index : m_triangles)
            out.push_back(t.TransformPoint(GetCenter() + m_vertices[static_cast<size_t>(index)]));
    }

    bool MeshCollider::DescribeShape(ColliderDesc& desc, const Vector3&)
    {
        if (!CheckTriangles())
            return false;
        // A mirrored object mirrors its mesh: the signed scale, not the absolute one.
        const Vector3 scale = GetTransform().GetLossyScale();
        m_scaledVertices.resize(m_vertices.size());
        for (size_t i = 0; i < m_vertices.size(); ++i)
            m_scaledVertices[i] = m_vertices[i] * scale;
        // The change to unsigned loses nothing, as `CheckTriangles` has already refused negative
        // indices.
        m_indices.assign(m_triangles.begin(), m_triangles.end());
        desc.Type = ShapeType::Mesh;
        desc.Vertices = m_scaledVertices;
        desc.Indices = m_indices;
        return true;
    }
}
