/*
 * Owns the game objects and drives their lifecycle: creation, waking and sleeping of components,
 * deferred destruction and copying. A change first updates the active flags of a whole subtree,
 * and SyncLifecycle then calls the hooks to match them. Between BeginBatch and EndBatch the hooks
 * are held back, so that objects can be fully built before the first Awake; Instantiate relies on
 * this. Destroy queues its target in a live scene, and ProcessDestroyQueue does the work later.
 * Hooks may create, move or destroy objects, which is why the loops use indices and Ref handles
 * that turn empty when their target goes.
 */
#include "engine/scene/Scene.h"

#include "engine/log/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

#include <algorithm>

namespace engine
{
    Scene::Scene(Engine* engine, bool live) : m_engine(engine), m_live(live)
    {
        // Room for the objects and components destroyed in a frame, so that the first level's
        // first destructions in play take nothing from the heap; the buffers then go round.
        constexpr size_t c_DestroyRoom = 64;
        if (m_live)
        {
            m_destroyQueue.reserve(c_DestroyRoom);
            m_componentDestroyQueue.reserve(c_DestroyRoom);
        }
    }

    Scene::~Scene()
    {
        // Tear down without lifecycle calls: the engine is going away.
        m_live = false;
        // Cut before any object is freed, so that nothing running in their destructors can reach
        // this scene through the back pointer.
        for (auto& obj : m_objects)
            obj->m_scene = nullptr;
        m_roots.clear();
        m_objects.clear();
    }

    GameObject* Scene::CreateGameObject(std::string name, Transform* parent)
    {
        auto owned = std::make_unique<GameObject>(std::move(name));
        GameObject* go = owned.get();
        go->m_scene = this;
        // Must stay equal to the object's position in m_objects, as DestroyNow uses it to find the
        // owning pointer without a search.
        go->m_sceneIndex = static_cast<int>(m_objects.size());
        m_objects.push_back(std::move(owned));
        if (parent)
        {
            go->m_transform->m_parent = parent;
            parent->m_children.push_back(go->m_transform);
        }
        else
            m_roots.push_back(go);
        bool parentActive = !parent || parent->GetGameObject().ActiveInHierarchy();
        go->m_activeInHierarchy = parentActive && go->m_activeSelf;
        // Holds children as well as roots, since each object made in the batch is added. The
        // handle turns empty if the object is destroyed before the batch ends.
        if (InBatch())
            m_batchRoots.emplace_back(go);
        return go;
    }

    // Batches nest by count: only the EndBatch that brings the depth back to 0 wakes anything, so
    // each call needs its matching EndBatch.
    void Scene::BeginBatch() { ++m_batchDepth; }

    void Scene::EndBatch()
    {
        if (--m_batchDepth > 0)
            return;
        std::vector<Ref<GameObject>> handles;
        // The first swap picks up the spare buffer and the second trades it for the batch's list.
        // m_batchRoots is then empty but has capacity, so a batch opened by a hook below fills it
        // without disturbing this walk.
        handles.swap(m_spareObjects);
        handles.swap(m_batchRoots);
        // Every object of the batch is built: its components make their room before any wakes.
        if (m_live)
        {
            for (auto& h : handles)
            {
                if (!h)
                    continue;
                for (size_t i = 0; i < h->m_components.size(); ++i)
                {
                    if (!h->m_components[i]->m_awoken)
                        h->m_components[i]->MakeRoom();
                }
            }
        }
        for (auto& h : handles)
        {
            // Waking a parent also wakes its children, which then come up again on their own. The
            // awoken and enabled flags make that second visit do nothing.
            if (h)
                SyncLifecycle(*h);
        }
        handles.clear();
        // A nested batch may have put back a buffer already; the larger of the two is kept.
        if (handles.capacity() > m_spareObjects.capacity())
            handles.swap(m_spareObjects);
    }

    // ---- Activation ------------------------------------------------------------------------

    void Scene::SetActiveFlags(GameObject& go, bool parentActive)
    {
        go.m_activeInHierarchy = parentActive && go.m_activeSelf;
        for (Transform* c : go.m_transform->m_children)
            SetActiveFlags(c->GetGameObject(), go.m_activeInHierarchy);
    }

    // Brings a component as far as its state allows, and may be called repeatedly. Awake comes
    // once, even for a disabled component on an active object; OnEnable follows only when it is
    // active, enabled and not queued for destruction. Start is left to the engine's queue.
    void Scene::WakeComponent(Component& c)
    {
        if (!c.m_awoken)
        {
            // Set before the call, so that a hook leading back here does not run Awake twice.
            c.m_awoken = true;
            if (auto* b = dynamic_cast<Behaviour*>(&c))
                m_engine->RegisterBehaviour(*b);
            c.Awake();
        }
        if (c.m_destroyQueued || !c.IsActiveAndEnabled() || c.m_enabledCalled)
            return;
        c.m_enabledCalled = true;
        c.OnEnable();
        if (auto* b = dynamic_cast<Behaviour*>(&c); b && !b->m_started && !b->m_startQueued)
            m_engine->QueueStart(*b);
    }

    // The counterpart of OnEnable: a component that never got that call, or has already been put
    // to sleep, gets no OnDisable. The flag is cleared first, so a nested call does nothing.
    void Scene::SleepComponent(Component& c)
    {
        if (!c.m_enabledCalled)
            return;
        c.m_enabledCalled = false;
        c.OnDisable();
    }

    // Brings the components of a subtree in line with flags already set by SetActiveFlags, parent
    // before children. Inside a batch it returns at once, as EndBatch makes the call later.
    void Scene::SyncLifecycle(GameObject& go)
    {
        if (!m_live || InBatch())
            return;
        Ref<GameObject> self(&go);
        if (go.m_activeInHierarchy)
        {
            // Index loop: Awake may add components.
            for (size_t i = 0; i < go.m_components.size() && self && go.m_activeInHierarchy; ++i)
                WakeComponent(*go.m_components[i]);
        }
        else
        {
            for (size_t i = 0; i < go.m_components.size(); ++i)
            {
                Component& c = *go.m_components[i];
                SleepComponent(c);
                // Deactivation ends every routine of the object's behaviours.
                if (auto* b = dynamic_cast<Behaviour*>(&c))
                    m_engine->GetRoutines().StopAll(b);
            }
        }
        if (!self)
            return;
        // The children as they are now, held by handles on the shared stack: a child's hooks may
        // destroy or move its siblings, and the nested calls push theirs above these.
        const size_t first = m_syncStack.size();
        for (Transform* c : go.m_transform->m_children)
            m_syncStack.emplace_back(&c->GetGameObject());
        const size_t end = m_syncStack.size();
        // Read by index, as nested calls can make the stack grow and move. With 5 handles already
        // there and 3 children, this level covers 5 to 7, nested levels push from 8 up, and each
        // cuts the stack back to where it began.
        for (size_t i = first; i < end; ++i)
        {
            GameObject* child = m_syncStack[i].Get();
            // A child that an earlier sibling's hook moved elsewhere is passed over here.
            if (child && child->m_transform->m_parent == go.m_transform)
                SyncLifecycle(*child);
        }
        m_syncStack.resize(first);
    }

    // The flags of the whole subtree change before the first hook, so a hook in one object reads
    // the right state of another.
    void Scene::OnActiveChanged(GameObject& go)
    {
        Transform* parent = go.m_transform->m_parent;
        bool parentActive = !parent || parent->GetGameObject().m_activeInHierarchy;
        SetActiveFlags(go, parentActive);
        SyncLifecycle(go);
    }

    // Expects the transform to hold its new parent already, with the old one passed in. A root
    // that stays a root is removed and added again, which puts it last. Hooks run only if the move
    // changed the object's effective state.
    void Scene::OnParentChanged(GameObject& go, Transform* oldParent)
    {
        if (!oldParent)
            RemoveRoot(go);
        if (!go.m_transform->m_parent)
            m_roots.push_back(&go);
        bool was = go.m_activeInHierarchy;
        Transform* parent = go.m_transform->m_parent;
        bool parentActive = !parent || parent->GetGameObject().m_activeInHierarchy;
        SetActiveFlags(go, parentActive);
        if (was != go.m_activeInHierarchy)
            SyncLifecycle(go);
    }

    void Scene::OnComponentAdded(Component& c)
    {
        // Components skipped here are woken later, by EndBatch or when the object becomes active.
        if (!m_live || InBatch() || !c.m_gameObject->m_activeInHierarchy)
            return;
        WakeComponent(c);
    }

    void Scene::OnComponentEnabledChanged(Component& c)
    {
        // A component that has not had Awake is left alone; its enabled flag is read when
        // SyncLifecycle first reaches it.
        if (!m_live || InBatch() || !c.m_awoken)
            return;
        if (c.IsActiveAndEnabled())
            WakeComponent(c);
        else
            SleepComponent(c);
    }

    // Keeps the order of the other roots, which Find depends on when names repeat. A missing
    // object is no error.
    void Scene::RemoveRoot(GameObject& go)
    {
        auto it = std::find(m_roots.begin(), m_roots.end(), &go);
        if (it != m_roots.end())
            m_roots.erase(it);
    }

    // ---- Destruction -----------------------------------------------------------------------

    void Scene::Destroy(GameObject* go)
    {
        if (!go || go->m_destroyQueued)
            return;
        // Without a live scene there are no hooks to wait for, so the object goes at once.
        if (!m_live)
        {
            DestroyImmediate(go);
            return;
        }
        go->m_destroyQueued = true;
        // Queued as a handle: if the object goes earlier along with its parent, the entry is empty
        // when the queue is processed.
        m_destroyQueue.emplace_back(go);
    }

    void Scene::Destroy(Component* component)
    {
        if (!component || component->m_destroyQueued)
            return;
        if (dynamic_cast<Transform*>(component))
        {
            Log::Error("A Transform cannot be destroyed on its own; destroy its game object instead.");
            return;
        }
        if (!m_live)
        {
            DestroyImmediate(component);
            return;
        }
        component->m_destroyQueued = true;
        m_componentDestroyQueue.emplace_back(component);
    }

    void Scene::DestroyImmediate(GameObject* go)
    {
        if (go)
            DestroyNow(*go);
    }

    void Scene::DestroyImmediate(Component* component)
    {
        if (component && !dynamic_cast<Transform*>(component))
            DestroyComponentNow(*component);
    }

    void Scene::ProcessDestroyQueue()
    {
        // Destruction hooks may queue more; keep going until the queues are empty.
        while (!m_destroyQueue.empty() || !m_componentDestroyQueue.empty())
        {
            // Each list is walked from a buffer of its own (a hook may queue more), and that
            // buffer, once empty, becomes the spare for the next frame.
            std::vector<Ref<Component>> components;
            components.swap(m_spareComponents);
            components.swap(m_componentDestroyQueue);
            for (auto& c : components)
            {
                if (c)
                    DestroyComponentNow(*c);
            }
            components.clear();
            if (components.capacity() > m_spareComponents.capacity())
                components.swap(m_spareComponents);
            std::vector<Ref<GameObject>> objects;
            objects.swap(m_spareObjects);
            objects.swap(m_destroyQueue);
            for (auto& go : objects)
            {
                if (go)
                    DestroyNow(*go);
            }
            objects.clear();
            if (objects.capacity() > m_spareObjects.capacity())
                objects.swap(m_spareObjects);
        }
    }

    // Calls OnDisable, then OnDestroy, and only for a component that had the matching OnEnable or
    // Awake. The behaviour is then taken out of the engine's lists before it is freed, since
    // routine entries keep a plain pointer to their owner.
    void Scene::DestroyComponentNow(Component& c)
    {
        GameObject& go = *c.m_gameObject;
        Ref<Component> self(&c);
        if (m_live)
        {
            SleepComponent(c);
            if (c.m_awoken && self)
                c.OnDestroy();
        }
        if (!self)
            return;
        if (auto* b = dynamic_cast<Behaviour*>(&c))
        {
            if (m_engine)
            {
                m_engine->UnregisterBehaviour(*b);
                m_engine->GetRoutines().StopAll(b);
                m_engine->CancelInvoke(b, {}, true);
            }
        }
        auto& list = go.m_components;
        // Searched for after the hooks, as they may have added or removed components and shifted
        // its position.
        auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &c; });
        if (it != list.end())
            list.erase(it);
    }

    // Destroys a subtree from the bottom up, with hooks first and storage last. Setting
    // m_destroyQueued makes a Destroy call on this object from one of its hooks return without
    // effect.
    void Scene::DestroyNow(GameObject& go)
    {
        Ref<GameObject> self(&go);
        go.m_destroyQueued = true;
        // Children first, so a parent's OnDestroy sees its children already gone, then the object.
        while (self && !go.m_transform->m_children.empty())
        {
            Transform* child = go.m_transform->m_children.back();
            DestroyNow(child->GetGameObject());
        }
        if (!self)
            return;
        if (m_live)
        {
            for (size_t i = 0; i < go.m_components.size(); ++i)
            {
                Component& c = *go.m_components[i];
                SleepComponent(c);
                if (c.m_awoken)
                    c.OnDestroy();
            }
        }
        // A second pass, so that every OnDestroy of this object has run while its other components
        // are still registered.
        for (auto& c : go.m_components)
        {
            if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && m_engine)
            {
                m_engine->UnregisterBehaviour(*b);
                m_engine->GetRoutines().StopAll(b);
                m_engine->CancelInvoke(b, {}, true);
            }
        }
        if (go.m_transform->m_parent)
            go.m_transform->DetachFromParent();
        else
            RemoveRoot(go);
        // Swap-remove from storage; the unique_ptr's destruction clears every handle.
        int index = go.m_sceneIndex;
        std::unique_ptr<GameObject> owned = std::move(m_objects[static_cast<size_t>(index)]);
        if (index != static_cast<int>(m_objects.size()) - 1)
        {
            m_objects[static_cast<size_t>(index)] = std::move(m_objects.back());
            m_objects[static_cast<size_t>(index)]->m_sceneIndex = index;
        }
        m_objects.pop_back();
        // The object is freed only now, when m_objects and the indices are consistent again.
        owned.reset();
    }

    void Scene::Clear(bool keepPersistent)
    {
        // Copied to handles first, since DestroyNow edits m_roots and a hook may destroy other
        // roots. Persistence is read from the root alone, so descendants share its fate.
        std::vector<Ref<GameObject>> roots;
        for (GameObject* r : m_roots)
        {
            if (!keepPersistent || !r->m_persistent)
                roots.emplace_back(r);
        }
        for (auto& r : roots)
        {
            if (r)
                DestroyNow(*r);
        }
    }

    GameObject* Scene::Find(std::string_view path) const
    {
        // For "A/B/C" the root must be named "A" and its transform looks up "B/C"; without a slash
        // the root itself is the result. If several roots share the name and the first lacks the
        // rest of the path, the search goes on with the next.
        std::string_view first = path.substr(0, path.find('/'));
        for (GameObject* root : m_roots)
        {
            if (root->GetName() != first)
                continue;
            if (first.size() == path.size())
                return root;
            if (Transform* t = root->GetTransform().Find(path.substr(first.size() + 1)))
                return &t->GetGameObject();
        }
        return nullptr;
    }

    // ---- Copies ----------------------------------------------------------------------------

    GameObject* Scene::CopyTree(const GameObject& original, Transform* parent, CopyContext& ctx,
                                std::vector<std::pair<const Component*, Component*>>& pairs)
    {
        GameObject* copy = CreateGameObject(original.GetName(), parent);
        copy->m_activeSelf = original.m_activeSelf;
        copy->m_layer = original.m_layer;
        Transform& t = *copy->m_transform;
        const Transform& ot = *original.m_transform;
        t.m_localPosition = ot.m_localPosition;
        t.m_localRotation = ot.m_localRotation;
        t.m_localScale = ot.m_localScale;
        t.MarkDirty();
        ctx.Map(&original, copy);
        ctx.Map(&ot, &t);
        const TypeRegistry& registry = TypeRegistry::Get();
        // Starts at 1 because slot 0 holds the transform, which the new object already has and
        // whose values were copied above.
        for (size_t i = 1; i < original.m_components.size(); ++i)
        {
            const Component* src = original.m_components[i].get();
            const TypeInfo* info = registry.Find(std::type_index(typeid(*src)));
            if (!info || !info->AddComponentTo)
            {
                Log::Error(std::string("Instantiate: component type ") + typeid(*src).name() + " of \"" +
                           original.GetName() + "\" is not registered and is left out of the copy");
                continue;
            }
            Component* dst = info->AddComponentTo(*copy);
            // No hook runs for the new component here: Instantiate has opened a batch, so
            // OnComponentAdded returns early.
            dst->m_enabled = src->m_enabled;
            ctx.Map(src, dst);
            pairs.emplace_back(src, dst);
        }
        for (Transform* child : ot.m_children)
            CopyTree(child->GetGameObject(), &t, ctx, pairs);
        return copy;
    }

    GameObject* Scene::Instantiate(const GameObject& original, Transform* parent, bool worldPositionStays)
    {
        CopyContext ctx;
        std::vector<std::pair<const Component*, Component*>> pairs;
        BeginBatch();
        // Built without a parent at first. If parent lies inside the original, attaching the copy
        // now would add it to the child lists being walked, and the copying would run into itself.
        GameObject* copy = CopyTree(original, nullptr, ctx, pairs);
        // Fields are copied once every object of the copy exists, so references can follow.
        const TypeRegistry& registry = TypeRegistry::Get();
        for (auto& [src, dst] : pairs)
        {
            const TypeInfo* info = registry.Find(std::type_index(typeid(*src)));
            // The lookup needs no check, as CopyTree added only pairs whose type is registered.
            // ctx lets references within the original be turned to their counterparts in the copy.
            info->CopyFields(info->FromComponent(const_cast<Component*>(src)), info->FromComponent(dst), ctx);
        }
        // Activation flags follow the copy's place in the hierarchy.
        if (parent)
            copy->m_transform->SetParent(parent, worldPositionStays);
        // Needed even without a parent: the flags were worked out at creation, before m_activeSelf
        // was copied. They must be right before EndBatch, which decides by them what to wake. If
        // an outer batch is open, the waking waits for its end.
        SetActiveFlags(*copy, !parent || parent->GetGameObject().m_activeInHierarchy);
        EndBatch();
        return copy;
    }
}
