#include "engine/input/InputSystem.h"

#include "engine/input/Input.h"

namespace engine
{
    InputSystem::InputSystem()
    {
        m_queue.reserve(16);
        m_frameEvents.reserve(16);
        m_callbackId = Engine::Get().AddStageCallback(FrameStage::Input, Input::c_FrameOrder, [this] { BeginFrame(); });
    }

    InputSystem::~InputSystem()
    {
        if (Engine::Exists())
            Engine::Get().RemoveStageCallback(m_callbackId);
    }

    void InputSystem::BeginFrame()
    {
        // Swap keeps both buffers' capacity, so a steady frame allocates nothing.
        m_frameEvents.swap(m_queue);
        m_queue.clear();
        m_primaryDown = false;
        m_primaryUp = false;
        for (const PointerEvent& e : m_frameEvents)
        {
            if (e.PointerId != 0)
                continue;
            m_primaryPosition = e.Position;
            if (e.Type == PointerEventType::Down)
            {
                m_primaryDown = true;
                m_primaryHeld = true;
            }
            else if (e.Type == PointerEventType::Up)
            {
                m_primaryUp = true;
                m_primaryHeld = false;
            }
        }
    }

    // ---- Input -------------------------------------------------------------------------------

    namespace
    {
        InputSystem& System() { return Engine::Get().GetSystem<InputSystem>(); }
    }

    void Input::QueueEvent(const PointerEvent& event) { System().Queue(event); }
    void Input::QueuePress(const Vector2& position, int pointerId)
    {
        QueueEvent({PointerEventType::Down, position, pointerId});
    }
    void Input::QueueRelease(const Vector2& position, int pointerId)
    {
        QueueEvent({PointerEventType::Up, position, pointerId});
    }
    void Input::QueueMove(const Vector2& position, int pointerId)
    {
        QueueEvent({PointerEventType::Move, position, pointerId});
    }
    std::span<const PointerEvent> Input::FrameEvents() { return System().FrameEvents(); }
    bool Input::GetPointerDown() { return System().PrimaryDown(); }
    bool Input::GetPointerUp() { return System().PrimaryUp(); }
    bool Input::GetPointer() { return System().PrimaryHeld(); }
    Vector2 Input::PointerPosition() { return System().PrimaryPosition(); }
}
