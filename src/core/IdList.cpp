/*
 * Tests membership by a linear scan, so an empty list holds nothing.
 */
#include "core/IdList.h"

namespace Vexa::Core
{
    bool IdList::Exists(std::string_view value) const
    {
        for (const std::string& id : Ids)
        {
            if (id == value)
                return true;
        }
        return false;
    }
}
