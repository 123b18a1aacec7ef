#pragma once

#include "core/Poolable.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflection.h"

#include <string>
#include <vector>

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

namespace engine
{
    /// A pool's list reads as any list, and then refuses a second entry for a pool id already
    /// listed: the pool would take the second template for an idle copy and hand it out.
    class PoolItemListFieldType final : public FieldType
    {
    public:
        std::string Name() const override { return m_list.Name(); }
        bool Read(const ContentValue& value, void* field, ReadContext& ctx) const override
        {
            if (!m_list.Read(value, field, ctx))
                return false;
            const auto& items = *static_cast<const std::vector<Vexa::Tools::Pool::PoolItem>*>(field);
            for (size_t i = 0; i < items.size(); ++i)
            {
                const Vexa::Tools::Pool::Poolable* item = items[i].m_prefab.Get();
                for (size_t j = 0; item && j < i; ++j)
                {
                    const Vexa::Tools::Pool::Poolable* earlier = items[j].m_prefab.Get();
                    if (earlier && earlier->GetPoolId() == item->GetPoolId())
                        return ctx.Fail(value.Elements()[i], "pool id \"" + item->GetPoolId() +
                                                                  "\" is already registered by entry " +
                                                                  std::to_string(j) + " of the list");
                }
            }
            return true;
        }
        void Copy(const void* source, void* target, const CopyContext& ctx) const override
        {
            m_list.Copy(source, target, ctx);
        }

    private:
        ArrayFieldType<Vexa::Tools::Pool::PoolItem> m_list;
    };

    template <>
    struct FieldTypeOf<std::vector<Vexa::Tools::Pool::PoolItem>>
    {
        using Type = PoolItemListFieldType;
    };
}
