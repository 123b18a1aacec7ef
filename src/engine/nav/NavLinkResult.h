#pragma once

#include "engine/nav/NavLinkId.h"

#include <string>

namespace engine
{
    /// Outcome of adding an off-mesh link: the new link's id, or an invalid id and the reason.
    struct [[nodiscard]] NavLinkResult
    {
        /// The new link; invalid on failure.
        NavLinkId Link;
        /// Why the link was refused; empty on success.
        std::string Message;

        /// True when the link was added.
        bool Ok() const { return Link.IsValid(); }

        /// Same as `Ok()`.
        explicit operator bool() const { return Ok(); }
    };
}
