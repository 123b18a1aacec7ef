/*
 * Collects input between frames and turns it into one frame's fixed set of events. The static
 * Input methods forward to the InputSystem held by the engine: the queue methods fill the pending
 * side, the event and pointer queries read the frame side. BeginFrame carries data from one to the
 * other, so an event queued after it has run shows up in the next frame. The controller count
 * bypasses this and changes at once.
 */
#include "engine/input/InputSystem.h"

#include "engine/input/Input.h"

#include <algorithm>

namespace engine
{
    InputSystem::InputSystem()
    {
        m_queue.reserve(16);
        m_frameEvents.reserve(16);
        m_keyQueue.reserve(8);
        m_frameKeys.reserve(8);
        m_padQueue.reserve(8);
        m_framePad.reserve(8);
        // The callback captures `this`, so the id is kept for the destructor to remove it before
        // the object is gone.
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
        // After the swap the queue holds the previous frame's events; without the clear they would
        // return one frame later.
        m_queue.clear();
        m_frameKeys.swap(m_keyQueue);
        m_keyQueue.clear();
        m_framePad.swap(m_padQueue);
        m_padQueue.clear();
        m_stick = m_pendingStick;
        // Down and up last a single frame and restart here; m_primaryHeld is kept, since a hold
        // spans frames.
        m_primaryDown = false;
        m_primaryUp = false;
        // Order matters: Down then Up in one frame sets both flags and ends not held, while Up
        // then Down ends held.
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
    // The span views the system's own buffer, so it must not be kept past the next BeginFrame.
    std::span<const PointerEvent> Input::FrameEvents() { return System().FrameEvents(); }
    bool Input::GetPointerDown() { return System().PrimaryDown(); }
    bool Input::GetPointerUp() { return System().PrimaryUp(); }
    bool Input::GetPointer() { return System().PrimaryHeld(); }
    Vector2 Input::PointerPosition() { return System().PrimaryPosition(); }

    void Input::QueueKey(const KeyEvent& event) { System().QueueKey(event); }
    std::span<const KeyEvent> Input::FrameKeys() { return System().FrameKeys(); }
    bool Input::GetKeyDown(Key key)
    {
        for (const KeyEvent& e : System().FrameKeys())
        {
            if (e.Down && e.Code == key)
                return true;
        }
        return false;
    }

    void Input::QueueGamepadButton(const GamepadButtonEvent& event) { System().QueueGamepadButton(event); }
    std::span<const GamepadButtonEvent> Input::FrameGamepadButtons() { return System().FrameGamepadButtons(); }
    bool Input::GetGamepadButtonDown(GamepadButton button)
    {
        for (const GamepadButtonEvent& e : System().FrameGamepadButtons())
        {
            if (e.Down && e.Button == button)
                return true;
        }
        return false;
    }

    void Input::SetGamepadStick(const Vector2& stick)
    {
        // A resting stick never reads exactly zero; below a quarter of its travel it counts as still.
        constexpr float deadZone = 0.25f;
        Vector2 s = glm::clamp(stick, Vector2(-1.0f), Vector2(1.0f));
        const float length = glm::length(s);
        // Rescaling makes the output grow from 0 at the dead zone's edge instead of jumping to
        // 0.25: (0.625, 0) gives (0.625 - 0.25) / 0.75 = 0.5, so (0.5, 0). The min caps diagonals:
        // (1, 1) has length 1.41 and comes out with length 1. The first branch also keeps a zero
        // length out of the division.
        if (length < deadZone)
            s = Vector2(0.0f);
        else
            s *= std::min(1.0f, (length - deadZone) / (1.0f - deadZone)) / length;
        // Not queued: the last value set before a frame wins, and it stays until another replaces
        // it.
        System().SetPendingStick(s);
    }
    Vector2 Input::GamepadStick() { return System().Stick(); }
    void Input::SetGamepadCount(int count) { System().SetGamepadCount(count); }
    int Input::GamepadCount() { return System().GamepadCount(); }
}
