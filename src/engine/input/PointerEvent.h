#pragma once

#include "engine/math/Math.h"

namespace engine
{
    /// What happened to a pointer.
    enum class PointerEventType
    {
        Down,
        Up,
        Move,
    };

    /// One pointer event as the application hands it over: a press, a release or a move of a mouse
    /// button or a finger. Positions are screen pixels with the origin at the bottom left (the
    /// platform layer flips SDL's top-left origin before queueing).
    struct PointerEvent
    {
        PointerEventType Type = PointerEventType::Move;
        /// Pointer position. [Units: px, bottom-left origin]
        Vector2 Position{0.0f};
        /// 0 for the mouse or the first finger, 1.. for further fingers. [Default: 0]
        int PointerId = 0;
    };
}
