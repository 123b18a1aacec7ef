#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"

#include <memory>

namespace engine
{
    class SkyMaterial;

    /// Puts a scene's authored sky and fog switch into `RenderSettings` when it wakes, so a scene
    /// file states its starting sky: {"type": "SceneRenderSettings", "m_skybox": {"asset":
    /// "materials/sky-day"}}. Later changes (a level's sky) go straight to `RenderSettings`.
    class SceneRenderSettings final : public Component
    {
    public:
        const std::shared_ptr<SkyMaterial>& GetSkybox() const { return m_skybox; }
        /// [Default: true]
        bool GetFog() const { return m_fog; }

        void Awake() override;

        static void Reflect(TypeBuilder<SceneRenderSettings>& b)
        {
            b.Field("m_skybox", &SceneRenderSettings::m_skybox);
            b.Field("m_fog", &SceneRenderSettings::m_fog);
        }

    private:
        std::shared_ptr<SkyMaterial> m_skybox;
        bool m_fog = true;
    };
}
