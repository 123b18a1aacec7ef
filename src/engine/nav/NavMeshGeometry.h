#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <span>
#include <vector>

namespace engine
{
    /// The ground a `NavMesh` is baked from: triangles in world coordinates, gathered by the caller
    /// from the ground colliders. A triangle is walkable on the side from which its corners run
    /// clockwise (the front face of our left-handed world); the box helper winds its faces outwards.
    class NavMeshGeometry
    {
    public:
        /// Adds one triangle.
        void AddTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c);
        /// Adds an indexed mesh; indices are checked when the mesh is baked.
        void AddMesh(std::span<const glm::vec3> vertices, std::span<const std::int32_t> indices);
        /// Adds the twelve triangles of a box, faces wound outwards.
        void AddBox(const glm::vec3& centre, const glm::vec3& halfExtents,
                    const glm::quat& rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        /// Removes everything.
        void Clear();

        /// Every vertex added, in order.
        const std::vector<glm::vec3>& Vertices() const { return m_vertices; }
        /// Three indices into `Vertices()` per triangle; −1 marks an index that was out of range.
        const std::vector<std::int32_t>& Indices() const { return m_indices; }
        /// Number of triangles added.
        int TriangleCount() const { return static_cast<int>(m_indices.size() / 3); }
        /// True when no triangle was added.
        bool IsEmpty() const { return m_indices.empty(); }

    private:
        std::vector<glm::vec3> m_vertices;
        std::vector<std::int32_t> m_indices;
    };
}
