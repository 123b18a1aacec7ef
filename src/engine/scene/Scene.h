#pragma once

#include "engine/scene/GameObject.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine
{
    class Engine;
    class CopyContext;

    /// Owns game objects. The running scene drives lifecycle calls; a template store (prefabs)
    /// holds objects that never get any. Root objects keep their creation order, and searches walk
    /// roots in that order, depth first.
    class Scene
    {
    public:
        Scene(Engine* engine, bool live);
        ~Scene();
        Scene(const Scene&) = delete;
        Scene& operator=(const Scene&) = delete;

        bool IsLive() const { return m_live; }

        /// A new active object (a root, or a child of `parent`).
        GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);

        /// While a batch is open, new objects get no lifecycle calls; closing it wakes the objects
        /// created meanwhile (every `Awake` after every object exists).
        void BeginBatch();
        void EndBatch();
        bool InBatch() const { return m_batchDepth > 0; }

        /// Queues the object (and its subtree) for destruction at the end of the frame.
        void Destroy(GameObject* go);
        void Destroy(Component* component);
        /// Destroys at once.
        void DestroyImmediate(GameObject* go);
        void DestroyImmediate(Component* component);
        /// Carries out the queued destructions (end of frame).
        void ProcessDestroyQueue();
        /// Destroys every root not marked to survive scene loads (or every root).
        void Clear(bool keepPersistent);

        const std::vector<GameObject*>& Roots() const { return m_roots; }
        size_t ObjectCount() const { return m_objects.size(); }
        /// Room for `count` objects at the top of the hierarchy, so that taking that many out of
        /// their parents allocates nothing.
        void ReserveRoots(size_t count) { m_roots.reserve(count); }

        /// First active component of type T, searching roots in order, depth first.
        template <class T>
        T* FindObjectOfType() const
        {
            for (GameObject* root : m_roots)
            {
                if (T* t = root->GetComponentInChildren<T>(false))
                    return t;
            }
            return nullptr;
        }
        template <class T>
        std::vector<T*> FindObjectsOfType(bool includeInactive = false) const
        {
            std::vector<T*> out;
            for (GameObject* root : m_roots)
                root->GetComponentsInChildren<T>(out, includeInactive);
            return out;
        }
        /// The first root named `name`, or an object at a path "Root/Child".
        GameObject* Find(std::string_view path) const;

        /// Deep copy of `original` (from any scene or store) into this scene, with references
        /// inside the copied tree remapped to the copy.
        GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr, bool worldPositionStays = false);

        // Used by GameObject, Component and Transform.
        void OnActiveChanged(GameObject& go);
        void OnComponentAdded(Component& component);
        void OnComponentEnabledChanged(Component& component);
        void OnParentChanged(GameObject& go, Transform* oldParent);

    private:
        void SetActiveFlags(GameObject& go, bool parentActive);
        void SyncLifecycle(GameObject& go);
        void WakeComponent(Component& c);
        void SleepComponent(Component& c);
        void DestroyNow(GameObject& go);
        void DestroyComponentNow(Component& c);
        void RemoveRoot(GameObject& go);
        GameObject* CopyTree(const GameObject& original, Transform* parent, CopyContext& ctx,
                             std::vector<std::pair<const Component*, Component*>>& pairs);

        Engine* m_engine;
        bool m_live;
        int m_batchDepth = 0;
        std::vector<std::unique_ptr<GameObject>> m_objects;
        std::vector<GameObject*> m_roots;
        std::vector<Ref<GameObject>> m_batchRoots;
        std::vector<Ref<GameObject>> m_destroyQueue;
        std::vector<Ref<Component>> m_componentDestroyQueue;
        // Storage kept between frames for the lists walked above, so that walking them allocates
        // nothing once they have grown: children being synced (a stack shared by the nested calls)
        // and spare buffers the batch and destruction lists swap with.
        std::vector<Ref<GameObject>> m_syncStack;
        std::vector<Ref<GameObject>> m_spareObjects;
        std::vector<Ref<Component>> m_spareComponents;
        friend class Engine;
    };
}
