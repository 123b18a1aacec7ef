#pragma once

#include <glm/vec3.hpp>

#include <cstdint>

namespace engine::detail
{
    /// An off-mesh link as a tile blob stores it: ends already snapped onto the mesh.
    struct NavTileLink
    {
        glm::vec3 Start{0.0f};
        glm::vec3 End{0.0f};
        float Radius = 0.0f;
        bool Bidirectional = true;
        std::uint32_t UserId = 0;
    };
}
