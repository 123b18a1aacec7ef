#pragma once

#include <glm/vec3.hpp>

#include <limits>

namespace engine
{
    /// What a nearest-point query on the navigation mesh found.
    struct NavMeshHit
    {
        /// The nearest point of the mesh; the sampled point itself when nothing was found. [Units: m]
        glm::vec3 Position{0.0f};
        /// Distance from the sampled point to `Position`; infinity when nothing was found. [Units: m]
        float Distance = std::numeric_limits<float>::infinity();
        /// True when a point of the mesh lay within reach.
        bool Hit = false;
    };
}
