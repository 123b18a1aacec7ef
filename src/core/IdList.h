#pragma once

#include "engine/scene/Asset.h"
#include "engine/scene/Reflection.h"

#include <string>
#include <string_view>
#include <vector>

namespace Vexa::Core
{
    /// A data asset listing the string ids of one kind (game states, views, pool entries, particle
    /// effects), loaded by name from the resource folder. Subclasses differ only in their default
    /// `Ids`.
    class IdList : public engine::Asset
    {
    public:
        /// The ids, in the order the content lists them.
        std::vector<std::string> Ids;

        /// True when some entry equals `value` exactly (case-sensitive).
        bool Exists(std::string_view value) const;

        template <class B>
        static void Reflect(engine::TypeBuilder<B>& b)
        {
            b.Field("Ids", &IdList::Ids);
        }
    };
}
