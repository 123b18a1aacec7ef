#pragma once

#include "engine/scene/Reflection.h"

#include <string>

namespace Vexa::Types
{
    /// An int range for content; every read of `value()` draws anew, `min` included and `max`
    /// excluded (equal bounds give `min`).
    struct MinMaxInt
    {
        /// Lower bound, included.
        int min = 0;
        /// Upper bound, excluded.
        int max = 0;

        MinMaxInt() = default;
        MinMaxInt(int newMin, int newMax) : min(newMin), max(newMax) {}

        /// An int drawn from the shared generator in [min, max).
        int value() const;

        /// Refuses a range whose bounds are the wrong way round.
        std::string ContentProblem() const
        {
            if (min > max)
                return "min: " + std::to_string(min) + " is above max " + std::to_string(max);
            return {};
        }

        static void Reflect(engine::TypeBuilder<MinMaxInt>& b)
        {
            b.Field("min", &MinMaxInt::min);
            b.Field("max", &MinMaxInt::max);
        }
    };
}
