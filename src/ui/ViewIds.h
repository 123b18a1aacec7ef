#pragma once

#include "core/IdList.h"

namespace Vexa::UI
{
    /// The view ids: "menu", "game", "success", "failed", "message", "settings" unless the content
    /// says otherwise. The view manager loads it from the resource folder as "ViewIds".
    class ViewIds : public Vexa::Core::IdList
    {
    public:
        ViewIds() { Ids = {"menu", "game", "success", "failed", "message", "settings"}; }
    };
}
