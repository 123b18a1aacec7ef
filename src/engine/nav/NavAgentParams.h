#pragma once

#include <glm/vec3.hpp>

#include <functional>

namespace engine
{
    /// How thoroughly an agent steers around other agents, cheapest first.
    enum class NavAvoidance
    {
        None,
        Low,
        Medium,
        Good,
        High,
    };

    /// Settings of one agent, given when it is added and changed at any time.
    struct NavAgentParams
    {
        /// Cruising speed. [Units: m/s] [Default: 3.5]
        float Speed = 3.5f;
        /// Most change of velocity in a second. [Units: m/s²] [Default: 8]
        float Acceleration = 8.0f;
        /// How far short of its destination the agent stops. [Units: m] [Default: 0]
        float StoppingDistance = 0.0f;
        /// Radius used to keep agents apart; at most the crowd's maximum. [Units: m] [Default: 0.3]
        float Radius = 0.3f;
        /// Height used to tell which agents can meet. [Units: m] [Default: 1.8]
        float Height = 1.8f;
        /// Steering quality around other agents. [Default: Medium]
        NavAvoidance Avoidance = NavAvoidance::Medium;
        /// Cross off-mesh links by itself. When false the agent stops at a link's start, reports
        /// itself on the link and waits there for `NavCrowd::CompleteOffMeshLink`. [Default: true]
        bool AutoTraverseOffMeshLinks = true;
        /// Where a self-crossing agent is along a link at progress t (0 to 1); a straight line when
        /// empty. The crossing takes the link's length over the agent's speed either way.
        std::function<glm::vec3(const glm::vec3& start, const glm::vec3& end, float t)> LinkTraversalCurve;
    };
}
