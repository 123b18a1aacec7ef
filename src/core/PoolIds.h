#pragma once

#include "core/IdList.h"

namespace Vexa::Tools::Pool
{
    /// The valid pool ids. Empty by default: the ids come from the content.
    class PoolIds : public Vexa::Core::IdList
    {
    };
}
