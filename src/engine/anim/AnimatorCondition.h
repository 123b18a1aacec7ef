#pragma once

#include "engine/scene/Reflection.h"

#include <string>

namespace engine
{
    /// Holds when the bool parameter `Parameter` equals `Value`.
    struct AnimatorCondition
    {
        std::string Parameter;
        bool Value = true;

        static void Reflect(TypeBuilder<AnimatorCondition>& b)
        {
            b.Field("Parameter", &AnimatorCondition::Parameter).Field("Value", &AnimatorCondition::Value);
        }
    };
}
