/*
 * Copies the scene's sky and fog fields into the global RenderSettings on waking.
 */
#include "engine/render/SceneRenderSettings.h"

#include "engine/render/RenderSettings.h"
#include "engine/render/SkyMaterial.h"

namespace engine
{
    void SceneRenderSettings::Awake()
    {
        RenderSettings::SetSkybox(m_skybox);
        RenderSettings::SetFog(m_fog);
    }
}
