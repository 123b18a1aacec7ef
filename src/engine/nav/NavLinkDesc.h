#pragma once

#include <glm/vec3.hpp>

namespace engine
{
    /// An off-mesh link between two points of the navigation mesh: a jump, a drop or a walk that
    /// the voxelised ground does not connect. Both ends are world positions near the mesh; they
    /// are snapped onto it when the link is added.
    struct NavLinkDesc
    {
        /// Where agents enter the link. [Units: m]
        glm::vec3 Start{0.0f};
        /// Where agents leave the link. [Units: m]
        glm::vec3 End{0.0f};
        /// Width of the link's ends: an end connects to the mesh within half of it, and never less
        /// than the agent radius. [Units: m] [Default: 0]
        float Width = 0.0f;
        /// Agents may also cross from `End` to `Start`. [Default: true]
        bool Bidirectional = true;
    };
}
