#pragma once

#include <cstdint>

namespace engine
{
    /// Handle of an off-mesh link registered with a `NavMesh`. Ids are never reused, so a handle
    /// kept after its link was removed simply finds nothing.
    struct NavLinkId
    {
        /// 0 for no link; ids count up from 1.
        std::uint32_t Value = 0;

        /// False for the default handle, which names no link.
        bool IsValid() const { return Value != 0; }

        friend bool operator==(NavLinkId, NavLinkId) = default;
    };
}
