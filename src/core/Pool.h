#pragma once

#include "core/PoolIds.h"
#include "core/PoolItem.h"
#include "core/Poolable.h"
#include "core/SingletonMB.h"
#include "engine/scene/Object.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Vexa::Tools::Pool
{
    /// Recycles objects that come and go many times (projectiles, floating texts) by string pool
    /// id. Per id it keeps a list whose element 0 is the registered template and whose further
    /// elements are the idle copies, oldest return first: inactive children of the pool's object.
    /// Copies that are out are not tracked. When an id has no idle copy, a request makes exactly one
    /// more; the pool never shrinks by itself.
    ///
    /// Without the "PoolIds" list at creation the pool stays empty: nothing is registered, every id
    /// is unknown and registering is refused with an error.
    class Pool : public SingletonMB<Pool>
    {
    public:
        /// Registers the singleton, loads "PoolIds" and pre-registers `m_pooledItems` in order.
        void Awake() override;

        /// Files `objectPrefab` as the template of its pool id and makes `amount` idle copies of it,
        /// named after it with " 0", " 1", ...
        void RegisterObject(Poolable* objectPrefab, int amount);
        /// True when the id has a list.
        bool IsRegistered(std::string_view poolId) const;
        /// The template of `id`, or nullptr with a log line when the id is not registered.
        Poolable* GetPrefab(std::string_view id) const;
        /// An idle copy of `id`, or a new one when none is idle.
        Poolable* GetObject(std::string_view id);
        /// An idle copy of `id`; when none is idle a new one, unless `onlyPooled` (then nullptr).
        /// The result is an active scene root that has had its `PoolInit`.
        Poolable* GetObject(std::string_view id, bool onlyPooled);
        /// Takes `obj` back as an idle copy; an object of an unregistered id is destroyed at once,
        /// one already idle is left alone.
        void PoolObject(Poolable* obj);
        /// Destroys the idle copies of `poolId` at once and unregisters it; the template stays.
        void DestroyPool(std::string_view poolId);

        template <class B>
        static void Reflect(engine::TypeBuilder<B>& b)
        {
            SingletonMB<Pool>::Reflect(b);
            b.Field("m_pooledItems", &Pool::m_pooledItems);
        }

    private:
        struct IdHash
        {
            using is_transparent = void;
            size_t operator()(std::string_view id) const noexcept { return std::hash<std::string_view>{}(id); }
        };
        using PoolList = std::vector<engine::Ref<Poolable>>;
        using Dictionary = std::unordered_map<std::string, PoolList, IdHash, std::equal_to<>>;

        PoolList* FindList(std::string_view id);
        const PoolList* FindList(std::string_view id) const;

        int m_indexClones = 0;
        /// Absent when the id list was missing at creation.
        std::optional<Dictionary> m_pooledObjects;
        std::shared_ptr<PoolIds> m_ids;
        /// Templates pre-registered on creation, in order.
        std::vector<PoolItem> m_pooledItems;
    };
}
