#pragma once

#include "engine/nav/NavLinkDesc.h"
#include "engine/nav/NavTileCoord.h"

#include <glm/vec3.hpp>

namespace engine::detail
{
    /// A registered link: what the caller asked for and where it landed on the current mesh.
    struct NavLinkRecord
    {
        NavLinkDesc Desc;
        /// False when the current mesh has no ground near an end; the link then waits for a bake.
        bool Placed = false;
        glm::vec3 Start{0.0f};
        glm::vec3 End{0.0f};
        float Radius = 0.0f;
        NavTileCoord StartTile;
        NavTileCoord EndTile;
    };
}
