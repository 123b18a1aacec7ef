#pragma once

namespace engine
{
    /// Registers the render components (Camera, Light, MeshRenderer, SkinnedMeshRenderer with its
    /// parts, SceneRenderSettings), the Material and SkyMaterial assets and their enums with the
    /// type registry.
    void RegisterRenderTypes();
}
