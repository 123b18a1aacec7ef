#pragma once

namespace engine
{
    /// Capacity of a `NavCrowd`.
    struct NavCrowdSettings
    {
        /// Most agents enabled at once. [Default: 128]
        int MaxAgents = 128;
        /// Largest agent radius the crowd plans for. [Units: m] [Default: 1]
        float MaxAgentRadius = 1.0f;
    };
}
