#include "engine/render/Material.h"

namespace engine
{
    const Material& Material::Default()
    {
        static const Material s_default;
        return s_default;
    }
}
