/*
 * Forwards the scene's sky and fog to the running engine's `RenderSystem` and keeps no copy. The
 * getters answer no sky and fog on while the engine or that system is missing; the setters need
 * both to exist.
 */
#include "engine/render/RenderSettings.h"

#include "engine/render/RenderSystem.h"

namespace engine
{
    std::shared_ptr<SkyMaterial> RenderSettings::GetSkybox()
    {
        if (!Engine::Exists())
            return nullptr;
        auto* system = Engine::Get().FindSystem<RenderSystem>();
        return system ? system->Skybox() : nullptr;
    }

    void RenderSettings::SetSkybox(std::shared_ptr<SkyMaterial> sky)
    {
        Engine::Get().GetSystem<RenderSystem>().SetSkybox(std::move(sky));
    }

    bool RenderSettings::GetFog()
    {
        if (!Engine::Exists())
            return true;
        auto* system = Engine::Get().FindSystem<RenderSystem>();
        return system ? system->FogEnabled() : true;
    }

    void RenderSettings::SetFog(bool enabled)
    {
        Engine::Get().GetSystem<RenderSystem>().SetFogEnabled(enabled);
    }
}
