#pragma once

#include "engine/input/KeyEvent.h"
#include "engine/input/PointerEvent.h"
#include "engine/math/Math.h"

#include <span>

namespace engine
{
    /// Pointer, keyboard and game controller input of the running engine. The application (window, bot or test) queues events at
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

        /// Queues a key press or release for the next frame.
        static void QueueKey(const KeyEvent& event);
        /// Every key event of the current frame, in arrival order.
        static std::span<const KeyEvent> FrameKeys();
        /// True in the frame in which `key` went down (repeats included).
        static bool GetKeyDown(Key key);

        /// Queues a game controller button press or release for the next frame.
        static void QueueGamepadButton(const GamepadButtonEvent& event);
        /// Every controller button event of the current frame, in arrival order.
        static std::span<const GamepadButtonEvent> FrameGamepadButtons();
        /// True in the frame in which `button` went down on any controller.
        static bool GetGamepadButtonDown(GamepadButton button);
        /// Sets the aiming stick (the left stick of the last controller moved), each axis -1 to 1,
        /// y up; applied at the next frame. Values inside the dead zone read as 0.
        static void SetGamepadStick(const Vector2& stick);
        /// The aiming stick as of this frame.
        static Vector2 GamepadStick();
        /// The number of game controllers connected, set by the window on plugging and unplugging.
        static void SetGamepadCount(int count);
        static int GamepadCount();
    };
}
