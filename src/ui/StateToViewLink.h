#pragma once

#include "core/IdAttribute.h"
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

        /// The id lists of `State` and `View`.
        static constexpr IdAttribute c_StateIdList{"StateIds"};
        static constexpr IdAttribute c_ViewIdList{"ViewIds"};

        static void Reflect(engine::TypeBuilder<StateToViewLink>& b)
        {
            b.IdField("State", &StateToViewLink::State, c_StateIdList.idList);
            b.IdField("View", &StateToViewLink::View, c_ViewIdList.idList);
        }
    };
}
