#pragma once

#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflection.h"

#include <string>

namespace engine
{
    /// One handler of a button's click as content names it: an object of the same tree and a method
    /// that a component on that object offers under that name (see `UIMethods`). In content:
    /// `{"Target": {"path": "MenuView"}, "Method": "OnLaunchGameButtonClicked"}`.
    struct ClickBinding
    {
        Ref<GameObject> Target;
        std::string Method;

        static void Reflect(TypeBuilder<ClickBinding>& b)
        {
            b.Field("Target", &ClickBinding::Target);
            b.Field("Method", &ClickBinding::Method);
        }
    };
}
