#pragma once

#include "core/IdAttribute.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflection.h"
#include "engine/vcam/VirtualCamera.h"

#include <string>

namespace Vexa::FX
{
    /// One row of the camera manager's table: entering `StateId` switches to `VirtualCamera`.
    struct StateToVCamLink
    {
        /// A game state id of the "StateIds" list ("menu", "game", ...).
        std::string StateId;
        /// The camera to show in that state; the switch goes by its object's name.
        engine::Ref<engine::VirtualCamera> VirtualCamera;

        /// The id list of `StateId`.
        static constexpr IdAttribute c_StateIdList{"StateIds"};

        static void Reflect(engine::TypeBuilder<StateToVCamLink>& b)
        {
            b.IdField("StateId", &StateToVCamLink::StateId, c_StateIdList.idList);
            b.Field("VirtualCamera", &StateToVCamLink::VirtualCamera);
        }
    };
}
