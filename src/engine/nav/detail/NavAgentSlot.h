#pragma once

#include "engine/nav/NavAgentParams.h"
#include "engine/nav/NavOffMeshLinkData.h"
#include "engine/nav/NavPath.h"

#include <DetourNavMesh.h>

#include <glm/vec3.hpp>

#include <cstdint>

namespace engine::detail
{
    /// Where an agent's route goes, planned by us over ground and links. The crowd only ever walks
    /// the current leg: to the first link's start, or to the end when no link is left.
    struct NavAgentRoute
    {
        /// A destination is set.
        bool Active = false;
        bool Arrived = false;
        glm::vec3 Requested{0.0f};
        glm::vec3 Destination{0.0f};
        NavPathStatus Status = NavPathStatus::Failed;
        /// The mesh revision the route was planned on; another revision plans again.
        std::uint64_t PlannedRevision = 0;
        bool HasLink = false;
        NavOffMeshLinkData Link;
        /// Route length from the first link's start to the end, the link included. [Units: m]
        float TailLength = 0.0f;
        /// Whole route length when it was planned; stands in while the crowd plans its leg. [Units: m]
        float PlannedLength = 0.0f;
    };

    enum class NavTraversalPhase
    {
        None,
        /// Moving in a straight line from where the crowd let go to the link's start.
        Approach,
        /// On the link: crossing it, or held at its start without auto traversal.
        OnLink,
    };

    /// An agent taken out of the crowd's steering while it crosses a link.
    struct NavAgentTraversal
    {
        NavTraversalPhase Phase = NavTraversalPhase::None;
        NavOffMeshLinkData Link;
        glm::vec3 From{0.0f};
        glm::vec3 Position{0.0f};
        glm::vec3 Velocity{0.0f};
        /// Seconds spent in the current phase.
        float Elapsed = 0.0f;
        /// Route length after the link's end. [Units: m]
        float TailAfterEnd = 0.0f;
    };

    /// One agent as the crowd keeps it.
    struct NavAgentSlot
    {
        bool Used = false;
        std::uint32_t Generation = 0;
        NavAgentParams Params;
        bool Enabled = false;
        /// Index in the Detour crowd, or -1 while out of it (disabled, no mesh, crowd full).
        int CrowdIndex = -1;
        /// Position while out of the crowd. [Units: m]
        glm::vec3 Position{0.0f};
        /// Near the end of the walk the crowd's avoidance and separation are off: avoidance keeps
        /// the agent off the mesh border as off a wall, and separation from neighbours can hold it
        /// short, so that a destination there would never be reached.
        bool FinalApproach = false;
        NavAgentRoute Route;
        NavAgentTraversal Traversal;

        bool IsTraversing() const { return Traversal.Phase != NavTraversalPhase::None; }
    };
}
