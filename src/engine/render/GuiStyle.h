#pragma once

#include "engine/math/Math.h"
#include "engine/ui/Label.h"

namespace engine
{
    /// How an immediate-mode label is drawn.
    struct GuiStyle
    {
        /// Placement of the text inside its rectangle. [Default: TopLeft]
        TextAlignment Alignment = TextAlignment::TopLeft;
        /// Height of a line. [Units: px] [Default: 14]
        int FontSize = 14;
        /// [Default: opaque white]
        Color TextColor = Color::White();
    };
}
