/*
 * Keeps one list per pool id and moves objects between it and the scene. `Awake` creates the
 * dictionary and registers the content's templates; `RegisterObject` puts a template at the front
 * and sends its new copies through `PoolObject`, the same path that returned objects take.
 * `GetObject` takes from the position behind the template while `PoolObject` appends, so idle
 * copies are reused first in, first out.
 */
#include "core/Pool.h"

#include "engine/assets/Resources.h"
#include "engine/log/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <algorithm>

namespace Vexa::Tools::Pool
{
    namespace
    {
        void LogNotRegistered(std::string_view id)
        {
            engine::Log::Info(std::string(id).append(" type is not registered in pool"));
        }
    }

    void Pool::Awake()
    {
        SingletonMB<Pool>::Awake();
        m_ids = engine::Resources::Load<PoolIds>("PoolIds");
        if (!m_ids)
        {
            engine::Log::Error("PoolIds file not found in Resources");
            return;
        }
        // The list is only checked for presence: any id a template carries is accepted.
        m_indexClones = 0;
        // Must precede the loop, because `RegisterObject` refuses templates while the dictionary
        // is absent.
        m_pooledObjects.emplace();
        for (const PoolItem& item : m_pooledItems)
            RegisterObject(item.m_prefab.Get(), item.m_amount);
    }

    Pool::PoolList* Pool::FindList(std::string_view id)
    {
        if (!m_pooledObjects)
            return nullptr;
        // `IdHash` and `std::equal_to<>` are transparent, so this lookup builds no temporary
        // string.
        auto it = m_pooledObjects->find(id);
        return it == m_pooledObjects->end() ? nullptr : &it->second;
    }

    const Pool::PoolList* Pool::FindList(std::string_view id) const
    {
        // The shared lookup modifies nothing, so dropping const here changes no state.
        return const_cast<Pool*>(this)->FindList(id);
    }

    void Pool::RegisterObject(Poolable* objectPrefab, int amount)
    {
        if (!objectPrefab)
        {
            engine::Log::Error("[Pool] RegisterObject needs a template");
            return;
        }
        const std::string& id = objectPrefab->GetPoolId();
        if (!m_pooledObjects)
        {
            engine::Log::Error("[Pool] " + id + " cannot be registered: PoolIds file not found in Resources");
            return;
        }
        // A second template under one id would sit where the idle copies go and be handed out
        // itself: the first registration stands.
        if (FindList(id))
        {
            engine::Log::Warning("[Pool] " + id + " is already registered; the second registration is ignored");
            return;
        }
        PoolList& list = (*m_pooledObjects)[id];
        // The template goes in before any copy: `GetPrefab`, `GetObject` and `DestroyPool` rely on
        // it being element 0.
        list.emplace_back(objectPrefab);
        const std::string& templateName = objectPrefab->GetGameObject().GetName();
        for (int i = 0; i < amount; ++i)
        {
            Poolable* copy = engine::Instantiate(*objectPrefab);
            copy->GetGameObject().SetName(templateName + " " + std::to_string(i));
            // New copies get `PoolRelease` here before their first `PoolInit`. An amount of 2
            // leaves three entries: the template, then copies 0 and 1.
            PoolObject(copy);
        }
    }

    bool Pool::IsRegistered(std::string_view poolId) const { return FindList(poolId) != nullptr; }

    Poolable* Pool::GetPrefab(std::string_view id) const
    {
        const PoolList* list = FindList(id);
        if (!list)
        {
            LogNotRegistered(id);
            return nullptr;
        }
        return list->front().Get();
    }

    Poolable* Pool::GetObject(std::string_view id) { return GetObject(id, false); }

    Poolable* Pool::GetObject(std::string_view id, bool onlyPooled)
    {
        PoolList* list = FindList(id);
        if (!list)
        {
            LogNotRegistered(id);
            return nullptr;
        }
        // An idle copy destroyed behind the pool's back is dropped rather than handed out.
        while (list->size() >= 2 && !(*list)[1])
            list->erase(list->begin() + 1);

        Poolable* result = nullptr;
        if (list->size() >= 2)
        {
            // From [template, A, B] this hands out A and leaves [template, B].
            result = (*list)[1].Get();
            list->erase(list->begin() + 1);
        }
        else if (!onlyPooled)
        {
            Poolable* prefab = list->front().Get();
            if (!prefab)
            {
                engine::Log::Error("[Pool] the template of " + std::string(id) + " is gone");
                return nullptr;
            }
            result = engine::Instantiate(*prefab);
            engine::GameObject& go = result->GetGameObject();
            // The counter is shared by all ids and counts only copies made on demand, so numbers
            // under one id can have gaps.
            go.SetName(go.GetName() + " " + std::to_string(m_indexClones));
            ++m_indexClones;
        }
        // Reached with null only when `onlyPooled` is set and no copy was idle.
        if (!result)
            return nullptr;
        result->GetTransform().SetParent(nullptr, true);
        result->GetGameObject().SetActive(true);
        // Runs last, so the hook finds the object already active and detached from the pool.
        result->PoolInit();
        return result;
    }

    void Pool::PoolObject(Poolable* obj)
    {
        if (!obj)
            return;
        PoolList* list = FindList(obj->GetPoolId());
        if (!list)
        {
            engine::DestroyImmediate(&obj->GetGameObject());
            return;
        }
        // Listing an object twice would hand it to two callers. The search includes element 0, so
        // passing the template itself also does nothing.
        if (std::find(list->begin(), list->end(), obj) != list->end())
            return;
        list->emplace_back(obj);
        // The hook runs while the object is not yet deactivated or moved under the pool, but is
        // already listed, so returning it again from inside the hook has no effect.
        obj->PoolRelease();
        obj->GetGameObject().SetActive(false);
        obj->GetTransform().SetParent(&GetTransform(), false);
    }

    void Pool::DestroyPool(std::string_view poolId)
    {
        PoolList* list = FindList(poolId);
        if (!list)
            return;
        // Copies only: element 0 is the template, which the pool does not own.
        for (size_t i = list->size(); i-- > 1;)
        {
            if (Poolable* copy = (*list)[i].Get())
                engine::DestroyImmediate(&copy->GetGameObject());
        }
        // Copies still out are not touched; with the id gone, `PoolObject` destroys them when they
        // come back.
        m_pooledObjects->erase(m_pooledObjects->find(poolId));
    }
}
