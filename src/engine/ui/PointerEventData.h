#pragma once

#include "engine/math/Math.h"

namespace engine
{
    /// What a control learns about the click it receives.
    struct PointerEventData
    {
        /// Where the pointer went up. [Units: px, bottom-left origin]
        Vector2 Position{0.0f};
        /// Where it went down. [Units: px, bottom-left origin]
        Vector2 PressPosition{0.0f};
        int PointerId = 0;
    };
}
