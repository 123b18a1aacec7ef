#pragma once

#include "engine/anim/AnimatorCondition.h"
#include "engine/scene/Reflection.h"

#include <string>
#include <vector>

namespace engine
{
    /// A switch from state `From` ("" for any state) to state `To` once every condition holds.
    /// The new state plays from its start; there is no blending.
    struct AnimatorTransition
    {
        std::string From;
        std::string To;
        std::vector<AnimatorCondition> Conditions;

        static void Reflect(TypeBuilder<AnimatorTransition>& b)
        {
            b.Field("From", &AnimatorTransition::From)
                .Field("To", &AnimatorTransition::To)
                .Field("Conditions", &AnimatorTransition::Conditions);
        }
    };
}
