#pragma once

#include <memory>

namespace engine
{
    class SkyMaterial;

    /// The scene's sky and fog: what cameras that clear to the sky draw behind everything, and the
    /// ambient light and fog taken from it. The level assembly swaps the sky; content sets the first
    /// one with a `SceneRenderSettings` component. Values live with the running engine.
    class RenderSettings
    {
    public:
        /// The current sky, or nullptr (cameras then clear to their background colour, ambient is
        /// a neutral grey and there is no fog).
        static std::shared_ptr<SkyMaterial> GetSkybox();
        static void SetSkybox(std::shared_ptr<SkyMaterial> sky);
        /// Whether the sky's fog is applied. [Default: true]
        static bool GetFog();
        static void SetFog(bool enabled);
    };
}
