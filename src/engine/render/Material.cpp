/*
 * Checks a material's values once they are loaded and supplies the shared default material.
 */
#include "engine/render/Material.h"

namespace engine
{
    bool Material::OnLoaded(std::string& error)
    {
        // The comparison is negated so that NaN, which fails every ordering test, is refused along
        // with 0 and negatives.
        if (!(m_patternScale > 0.0f))
        {
            error = "PatternScale must be above 0";
            return false;
        }
        if (!(m_rim >= 0.0f && m_rim <= 2.0f))
        {
            error = "Rim must lie between 0 and 2";
            return false;
        }
        if (m_shading == MaterialShading::Glow && !m_transparent)
        {
            error = "Shading \"Glow\" needs \"Transparent\": true";
            return false;
        }
        return true;
    }

    const Material& Material::Default()
    {
        static const Material s_default;
        return s_default;
    }
}
