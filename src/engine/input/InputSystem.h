#pragma once

#include "engine/input/KeyEvent.h"
#include "engine/input/PointerEvent.h"
#include "engine/scene/Engine.h"

#include <vector>

namespace engine
{
    /// The engine-wide state behind `Input`: the queue filled between frames and the events and
    /// primary-pointer flags of the current frame. Created on first use; it hooks itself into the
    /// Input stage of the frame.
    class InputSystem final : public EngineSystem
    {
    public:
        InputSystem();
        ~InputSystem() override;

        void Queue(const PointerEvent& event) { m_queue.push_back(event); }
        const std::vector<PointerEvent>& FrameEvents() const { return m_frameEvents; }

        bool PrimaryDown() const { return m_primaryDown; }
        bool PrimaryUp() const { return m_primaryUp; }
        bool PrimaryHeld() const { return m_primaryHeld; }
        const Vector2& PrimaryPosition() const { return m_primaryPosition; }

        void QueueKey(const KeyEvent& event) { m_keyQueue.push_back(event); }
        const std::vector<KeyEvent>& FrameKeys() const { return m_frameKeys; }
        void QueueGamepadButton(const GamepadButtonEvent& event) { m_padQueue.push_back(event); }
        const std::vector<GamepadButtonEvent>& FrameGamepadButtons() const { return m_framePad; }
        void SetPendingStick(const Vector2& stick) { m_pendingStick = stick; }
        const Vector2& Stick() const { return m_stick; }
        void SetGamepadCount(int count) { m_gamepads = count; }
        int GamepadCount() const { return m_gamepads; }

        /// Turns the queue into the current frame's events (run by the frame's Input stage).
        void BeginFrame();

    private:
        std::vector<PointerEvent> m_queue;
        std::vector<PointerEvent> m_frameEvents;
        bool m_primaryDown = false;
        bool m_primaryUp = false;
        bool m_primaryHeld = false;
        Vector2 m_primaryPosition{0.0f};
        std::vector<KeyEvent> m_keyQueue;
        std::vector<KeyEvent> m_frameKeys;
        std::vector<GamepadButtonEvent> m_padQueue;
        std::vector<GamepadButtonEvent> m_framePad;
        Vector2 m_pendingStick{0.0f};
        Vector2 m_stick{0.0f};
        int m_gamepads = 0;
        int m_callbackId = 0;
    };
}
