#pragma once

#include "engine/input/PointerEvent.h"
#include "engine/math/Math.h"

#include <span>

namespace engine
{
    /// Pointer input of the running engine. The application (window, bot or test) queues events at
    /// any time; at the start of each frame (the Input stage, order `c_FrameOrder`) the queue becomes
    /// that frame's events, so every reader in the frame sees the same presses. The game reads the
    /// primary pointer (id 0: the mouse or the first finger) through the per-frame queries.
    class Input
    {
    public:
        /// Order of the queue hand-over within the Input stage; readers of the frame's events (the UI
        /// pointer router) come after it. [Default: -1000]
        static constexpr int c_FrameOrder = -1000;

        /// Queues an event for the next frame.
        static void QueueEvent(const PointerEvent& event);
        /// Shorthands that queue a press, a release or a move of `pointerId` at `position` (pixels).
        static void QueuePress(const Vector2& position, int pointerId = 0);
        static void QueueRelease(const Vector2& position, int pointerId = 0);
        static void QueueMove(const Vector2& position, int pointerId = 0);

        /// Every event of the current frame, in arrival order.
        static std::span<const PointerEvent> FrameEvents();

        /// True in the frame in which the primary pointer went down.
        static bool GetPointerDown();
        /// True in the frame in which the primary pointer went up.
        static bool GetPointerUp();
        /// True while the primary pointer is held (from its press to its release).
        static bool GetPointer();
        /// Last known position of the primary pointer. [Units: px, bottom-left origin]
        static Vector2 PointerPosition();
    };
}
