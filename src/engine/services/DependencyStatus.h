#pragma once

#include <string_view>

namespace engine
{
    /// Outcome of the Firebase client's dependency check: everything available, or why not.
    enum class DependencyStatus
    {
        Available,
        UnavailableDisabled,
        UnavailableInvalid,
        UnavailableMissing,
        UnavailablePermission,
        UnavailableUpdating,
        UnavailableUpdateRequired,
        UnavailableOther,
    };

    /// The status's name as it appears in messages ("Available", "UnavailableOther", ...).
    std::string_view DependencyStatusName(DependencyStatus status);
}
