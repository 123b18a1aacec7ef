#pragma once

#include "core/IdList.h"

namespace Vexa::FX
{
    /// The valid particle ids. Empty by default: the ids come from the content.
    class ParticleIds : public Vexa::Core::IdList
    {
    };
}
