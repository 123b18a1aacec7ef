#pragma once

#include "engine/scene/Reflection.h"

#include <vector>

namespace engine
{
    /// A keyframe: the property's value at `Time`. `Value` has as many numbers as the property
    /// (three for a position, scale or rotation, one for an alpha). Values are linear between keys.
    struct AnimationKey
    {
        /// [Units: s]
        float Time = 0.0f;
        std::vector<float> Value;

        static void Reflect(TypeBuilder<AnimationKey>& b) { b.Field("Time", &AnimationKey::Time).Field("Value", &AnimationKey::Value); }
    };
}
