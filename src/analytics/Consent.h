#pragma once

#include <cstdint>

namespace Torvel::Analytics
{
    /// The player's answer on data collection, handed to every engine once its service is ready.
    enum class Consent : std::int32_t
    {
        /// Not asked: collection on.
        Unknown = 0,
        /// Refused: collection off.
        Disagree = 1,
        /// Granted: collection on.
        Agree = 2,
    };

    /// The one flag every engine makes of a consent value: collection on unless refused.
    constexpr bool AllowsCollection(Consent consent) { return consent != Consent::Disagree; }
}
