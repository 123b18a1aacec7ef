#pragma once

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

        /// Turns the queue into the current frame's events (run by the frame's Input stage).
        void BeginFrame();

    private:
        std::vector<PointerEvent> m_queue;
        std::vector<PointerEvent> m_frameEvents;
        bool m_primaryDown = false;
        bool m_primaryUp = false;
        bool m_primaryHeld = false;
        Vector2 m_primaryPosition{0.0f};
        int m_callbackId = 0;
    };
}
