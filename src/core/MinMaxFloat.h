#pragma once

#include "engine/scene/Reflection.h"

#include <string>

namespace Vexa::Types
{
    /// A float range for content; every read of `value()` draws anew, both bounds included.
    struct MinMaxFloat
    {
        /// Lower bound, included.
        float min = 0.0f;
        /// Upper bound, included.
        float max = 0.0f;

        MinMaxFloat() = default;
        MinMaxFloat(float newMin, float newMax) : min(newMin), max(newMax) {}

        /// A float drawn from the shared generator in [min, max].
        float value() const;

        /// Refuses a range whose bounds are the wrong way round.
        std::string ContentProblem() const
        {
            if (min > max)
                return "min: " + std::to_string(min) + " is above max " + std::to_string(max);
            return {};
        }

        static void Reflect(engine::TypeBuilder<MinMaxFloat>& b)
        {
            b.Field("min", &MinMaxFloat::min);
            b.Field("max", &MinMaxFloat::max);
        }
    };
}
