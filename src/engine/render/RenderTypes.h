#pragma once

namespace engine
{
    /// Registers the render components (Camera, Light, MeshRenderer, SceneRenderSettings), the
    /// Material and SkyMaterial assets and their enums with the type registry.
    void RegisterRenderTypes();
}
