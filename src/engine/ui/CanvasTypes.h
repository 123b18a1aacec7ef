#pragma once

namespace engine
{
    /// Registers the canvas layer's components, records and enums for content and copies:
    /// Canvas, RectTransform, UIGroup, Image, Label, Button, UIParticleRenderer, ClickBinding.
    void RegisterCanvasTypes();
}
