#pragma once

#include "engine/scene/Reflection.h"

#include <string>

namespace Vexa::UI
{
    /// One row of the view manager's table: entering `State` opens the view `View`.
    struct StateToViewLink
    {
        /// A game state id ("menu", "game", ...).
        std::string State;
        /// A view id of the "ViewIds" list.
        std::string View;

        static void Reflect(engine::TypeBuilder<StateToViewLink>& b)
        {
            b.Field("State", &StateToViewLink::State);
            b.Field("View", &StateToViewLink::View);
        }
    };
}
