#pragma once

#include "engine/ui/PointerEventData.h"

namespace engine
{
    /// Implemented by components that take clicks themselves (buttons, toggles). The pointer router
    /// hands a click to the nearest handler at or above the graphic that was hit, when the press
    /// and the release both landed on it and it is interactable.
    class PointerClickHandler
    {
    public:
        virtual ~PointerClickHandler() = default;
        /// A completed click on the control.
        virtual void OnPointerClick(const PointerEventData& eventData) = 0;
        /// Whether the control itself accepts clicks (the groups above it are checked separately).
        virtual bool IsInteractable() const { return true; }
        /// The pointer went down on the control (true) or was released (false). For the look only:
        /// the router does not lay the canvas out again after it, so it must not add, remove or
        /// move objects.
        virtual void OnPressedChanged(bool pressed) { (void)pressed; }
    };
}
