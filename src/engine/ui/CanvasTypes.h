#pragma once

namespace engine
{
    /// Registers the canvas layer's components, records and enums for content and copies:
    /// Canvas, RectTransform, UIGroup, Image, Label, Button, UIParticleRenderer, ClickBinding, and
    /// the animation property "GroupAlpha" (a UI group's alpha) for keyframed clips.
    void RegisterCanvasTypes();
}
