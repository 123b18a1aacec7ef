#pragma once

#include "core/IdList.h"

namespace Vexa::Core
{
    /// The game states: "menu", "game", "success", "failed" unless the content says otherwise.
    class StateIds : public IdList
    {
    public:
        StateIds() { Ids = {"menu", "game", "success", "failed"}; }
    };
}
