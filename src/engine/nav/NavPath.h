#pragma once

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace engine
{
    /// How far a path query got. Detour tells a failed search apart from one that only reached
    /// the nearest place to the goal; so do we.
    enum class NavPathStatus
    {
        /// The path ends at the requested point.
        Complete,
        /// The goal cannot be reached; the path ends at the reachable point closest to it.
        Partial,
        /// There is no path (no mesh, or a start or goal that is not on it).
        Failed,
    };

    /// One corner of a straight path.
    struct NavPathCorner
    {
        /// The corner on the mesh. [Units: m]
        glm::vec3 Position{0.0f};
        /// The path leaves the ground here and crosses an off-mesh link to the next corner.
        bool StartsLink = false;
    };

    /// Result of a path query: the straight path's corners from start to end, and its status.
    struct NavPath
    {
        /// How far the path gets.
        NavPathStatus Status = NavPathStatus::Failed;
        /// Start, turns, link ends and end; empty when failed.
        std::vector<NavPathCorner> Corners;
        /// Why the query failed; empty otherwise.
        std::string Message;

        /// True when some corner starts an off-mesh link.
        bool UsesLink() const
        {
            for (const NavPathCorner& corner : Corners)
                if (corner.StartsLink)
                    return true;
            return false;
        }

        /// Length of the corner polyline, links counted as straight lines. [Units: m]
        float Length() const
        {
            float length = 0.0f;
            for (std::size_t i = 1; i < Corners.size(); ++i)
                length += glm::distance(Corners[i - 1].Position, Corners[i].Position);
            return length;
        }
    };
}
