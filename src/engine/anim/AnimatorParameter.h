#pragma once

#include "engine/scene/Reflection.h"

#include <string>

namespace engine
{
    /// A bool parameter of an animator ("isWalking") and its value at start.
    struct AnimatorParameter
    {
        std::string Name;
        bool Default = false;

        static void Reflect(TypeBuilder<AnimatorParameter>& b)
        {
            b.Field("Name", &AnimatorParameter::Name).Field("Default", &AnimatorParameter::Default);
        }
    };
}
