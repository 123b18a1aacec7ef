#pragma once

#include "engine/nav/NavAgentId.h"
#include "engine/nav/NavAgentParams.h"
#include "engine/nav/NavCrowdSettings.h"
#include "engine/nav/NavOffMeshLinkData.h"
#include "engine/nav/NavPath.h"

#include <glm/vec3.hpp>

#include <memory>
#include <optional>

namespace engine
{
    class NavMesh;

    namespace detail
    {
        class NavCrowdImpl;
    }

    /// The agents walking one `NavMesh`, steered together by a single Detour crowd.
    ///
    /// Agents are addressed by `NavAgentId`; positions go in and out in world coordinates. The
    /// crowd walks each agent over the ground only; `NavCrowd` plans whole routes itself and
    /// takes every off-mesh link crossing in hand, by itself or, with auto traversal off, by
    /// holding the agent at the link's start until `CompleteOffMeshLink`. Nothing moves outside
    /// `Update`, which is deterministic for the same calls in the same order. A re-bake or a link
    /// change is picked up by the next mutating call or `Update`. The mesh must outlive the crowd.
    class NavCrowd
    {
    public:
        /// A crowd over `mesh`, empty until agents are added.
        explicit NavCrowd(NavMesh& mesh, const NavCrowdSettings& settings = {});
        ~NavCrowd();
        NavCrowd(const NavCrowd&) = delete;
        NavCrowd& operator=(const NavCrowd&) = delete;

        /// Adds an enabled agent, placed on the nearest mesh point if there is one.
        NavAgentId AddAgent(const glm::vec3& position, const NavAgentParams& params = {});
        /// Removes an agent; its id goes stale.
        void RemoveAgent(NavAgentId agent);
        /// True while the id names an agent.
        bool Contains(NavAgentId agent) const;
        /// Number of agents, enabled or not.
        int AgentCount() const;
        /// Room for this many agents and for the longest route a plan can take, so that adding
        /// agents up to it and planning allocate nothing.
        void Reserve(int agents);

        /// Replaces all of an agent's settings.
        void SetParams(NavAgentId agent, const NavAgentParams& params);
        /// The agent's settings (defaults for an unknown id).
        const NavAgentParams& Params(NavAgentId agent) const;
        /// Sets the cruising speed. [Units: m/s]
        void SetSpeed(NavAgentId agent, float speed);
        /// Sets how short of its destination the agent stops. [Units: m]
        void SetStoppingDistance(NavAgentId agent, float distance);
        /// Switches auto traversal of off-mesh links.
        void SetAutoTraverseOffMeshLinks(NavAgentId agent, bool enabled);

        /// Switches an agent on (placed on the mesh where it stands) or off (out of the crowd, not
        /// moving, its destination dropped). False when the crowd is full.
        bool SetEnabled(NavAgentId agent, bool enabled);
        /// True while the agent is switched on (it may still wait for a mesh or a crowd place).
        bool IsEnabled(NavAgentId agent) const;

        /// Sends the agent to the mesh point nearest `destination`. False, with no change, when the
        /// agent is off or off the mesh, or no mesh lies near the destination.
        bool SetDestination(NavAgentId agent, const glm::vec3& destination);
        /// Drops the destination; the agent stops where it is.
        void ResetPath(NavAgentId agent);
        /// Puts the agent at the mesh point nearest `position`, ending any link crossing, and plans
        /// again to its destination. A disabled agent just takes the position. False when no mesh
        /// lies near.
        bool Warp(NavAgentId agent, const glm::vec3& position);
        /// Ends the agent's link crossing: it stands at the link's end and goes on to its
        /// destination. False when the agent is not on a link.
        bool CompleteOffMeshLink(NavAgentId agent);

        /// Where the agent is. [Units: m]
        glm::vec3 Position(NavAgentId agent) const;
        /// How fast it moves now. [Units: m/s]
        glm::vec3 Velocity(NavAgentId agent) const;
        /// The destination last set (the mesh point it was snapped to).
        glm::vec3 Destination(NavAgentId agent) const;
        /// Distance still to walk along the route, links counted as straight lines: 0 with no
        /// destination or once arrived, infinity while the path is pending or when there is none.
        /// [Units: m]
        float RemainingDistance(NavAgentId agent) const;
        /// The agent has a route it has not finished.
        bool HasPath(NavAgentId agent) const;
        /// The route waits to be planned again: the mesh changed since (a link came or went) and the
        /// next `Update` plans it. A new destination is planned at once and is never pending.
        bool PathPending(NavAgentId agent) const;
        /// Whether the route reaches the destination; Failed when the agent has none.
        NavPathStatus PathStatus(NavAgentId agent) const;
        /// The agent is enabled and stands on the mesh or on a link.
        bool IsOnNavMesh(NavAgentId agent) const;
        /// The agent is crossing, or waiting on, an off-mesh link.
        bool IsOnOffMeshLink(NavAgentId agent) const;
        /// The link the agent is on, or none.
        std::optional<NavOffMeshLinkData> CurrentOffMeshLink(NavAgentId agent) const;

        /// Moves every enabled agent by `dt` seconds of game time. [Units: s]
        void Update(float dt);

    private:
        std::unique_ptr<detail::NavCrowdImpl> m_impl;
    };
}
