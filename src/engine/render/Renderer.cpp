/*
 * Picks the material to draw with, so callers never handle null.
 */
#include "engine/render/Renderer.h"

#include "engine/render/Material.h"

namespace engine
{
    const Material& Renderer::EffectiveMaterial() const
    {
        return m_material ? *m_material : Material::Default();
    }
}
