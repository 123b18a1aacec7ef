#pragma once

#include "core/Poolable.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflection.h"

namespace Vexa::Tools::Pool
{
    /// One template for the pool to register on creation, with the number of copies to make.
    struct PoolItem
    {
        /// The template (usually a prefab).
        engine::Ref<Poolable> m_prefab;
        /// Copies made at registration; zero or less makes none. [Default: 0]
        int m_amount = 0;

        static void Reflect(engine::TypeBuilder<PoolItem>& b)
        {
            b.Field("m_prefab", &PoolItem::m_prefab);
            b.Field("m_amount", &PoolItem::m_amount);
        }
    };
}
