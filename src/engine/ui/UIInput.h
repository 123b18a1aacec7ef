#pragma once

#include "engine/math/Math.h"

namespace engine
{
    class Component;
    class GameObject;

    /// What the UI made of the pointer, for the game's own input handling: a press that the UI
    /// took (it landed on a control or on any graphic that blocks rays) must not also act in the
    /// game world. Valid from the Input stage of the frame of the press, so every `Update` of that
    /// frame sees it.
    class UIInput
    {
    public:
        /// True when the last press of the primary pointer landed on the UI.
        static bool PressTakenByUI();
        /// True when a ray at the screen point would hit the UI (current layout).
        static bool IsPointerOverUI(const Vector2& screenPoint);
        /// The object of the topmost graphic at the point, or nullptr.
        static GameObject* Raycast(const Vector2& screenPoint);
        /// The interactable control that a click at the point would reach, or nullptr.
        static Component* FindClickTarget(const Vector2& screenPoint);
    };
}
