#include "engine/nav/NavMeshGeometry.h"

#include <glm/geometric.hpp>

#include <array>
#include <cstddef>

namespace engine
{
    void NavMeshGeometry::AddTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c)
    {
        const auto first = static_cast<std::int32_t>(m_vertices.size());
        m_vertices.insert(m_vertices.end(), {a, b, c});
        m_indices.insert(m_indices.end(), {first, first + 1, first + 2});
    }

    void NavMeshGeometry::AddMesh(std::span<const glm::vec3> vertices, std::span<const std::int32_t> indices)
    {
        const auto first = static_cast<std::int32_t>(m_vertices.size());
        m_vertices.insert(m_vertices.end(), vertices.begin(), vertices.end());
        // Indices stay relative to this mesh's own vertices, so an out-of-range one still reads as
        // out of range (and not as another mesh's vertex) when the bake checks them.
        for (const std::int32_t index : indices)
            m_indices.push_back(index >= 0 && index < static_cast<std::int32_t>(vertices.size()) ? first + index : -1);
    }

    void NavMeshGeometry::AddBox(const glm::vec3& centre, const glm::vec3& halfExtents, const glm::quat& rotation)
    {
        const auto first = static_cast<std::int32_t>(m_vertices.size());
        // Corner i has +x when bit 0 is set, +y for bit 1, +z for bit 2.
        for (int i = 0; i < 8; ++i)
        {
            const glm::vec3 local((i & 1) ? halfExtents.x : -halfExtents.x,
                                  (i & 2) ? halfExtents.y : -halfExtents.y,
                                  (i & 4) ? halfExtents.z : -halfExtents.z);
            m_vertices.push_back(centre + rotation * local);
        }
        static constexpr std::array<std::array<int, 4>, 6> c_Faces{{
            {0, 2, 6, 4}, {1, 3, 7, 5}, // -x, +x
            {0, 1, 5, 4}, {2, 3, 7, 6}, // -y, +y
            {0, 1, 3, 2}, {4, 5, 7, 6}, // -z, +z
        }};
        for (std::size_t f = 0; f < c_Faces.size(); ++f)
        {
            const auto& face = c_Faces[f];
            glm::vec3 localNormal(0.0f);
            localNormal[static_cast<int>(f / 2)] = (f % 2) ? 1.0f : -1.0f;
            const glm::vec3& a = m_vertices[first + face[0]];
            const glm::vec3& b = m_vertices[first + face[1]];
            const glm::vec3& c = m_vertices[first + face[2]];
            // Recast takes the front face from cross(b - a, c - a); flip the quad when that points
            // inwards. The face's nominal normal decides, so that flat boxes are wound right too.
            const bool outwards = glm::dot(glm::cross(b - a, c - a), rotation * localNormal) >= 0.0f;
            const std::array<int, 4> ring = outwards ? face : std::array<int, 4>{face[0], face[3], face[2], face[1]};
            m_indices.insert(m_indices.end(), {first + ring[0], first + ring[1], first + ring[2],
                                               first + ring[0], first + ring[2], first + ring[3]});
        }
    }

    void NavMeshGeometry::Clear()
    {
        m_vertices.clear();
        m_indices.clear();
    }
}
