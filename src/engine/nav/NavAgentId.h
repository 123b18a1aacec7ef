#pragma once

#include <cstdint>

namespace engine
{
    /// Handle of an agent in a `NavCrowd`. The generation makes a handle kept after its agent was
    /// removed stale instead of naming whichever agent took the slot next.
    struct NavAgentId
    {
        /// Slot of the agent in its crowd.
        std::uint32_t Index = 0;
        /// Use count of the slot when the agent was added; 0 for no agent.
        std::uint32_t Generation = 0;

        /// False for the default handle, which names no agent.
        bool IsValid() const { return Generation != 0; }

        friend bool operator==(NavAgentId, NavAgentId) = default;
    };
}
