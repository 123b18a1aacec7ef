#pragma once

#include "engine/nav/NavLinkId.h"

#include <glm/vec3.hpp>

namespace engine
{
    /// The off-mesh link an agent stands on, ends as snapped onto the mesh and in the direction
    /// the agent crosses it.
    struct NavOffMeshLinkData
    {
        /// The link as registered with the mesh.
        NavLinkId Link;
        /// Where the crossing begins. [Units: m]
        glm::vec3 Start{0.0f};
        /// Where the crossing ends and the agent walks on. [Units: m]
        glm::vec3 End{0.0f};
    };
}
