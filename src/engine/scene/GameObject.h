#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine
{
    class Scene;
    class GameObject;
    void DontDestroyOnLoad(GameObject* go);

    /// A named object of a scene (or of a template store) with one `Transform` and its components.
    /// Components are owned by the object and kept in the order they were added; lookups walk the
    /// hierarchy depth first, parent before children.
    class GameObject final : public Object
    {
    public:
        explicit GameObject(std::string name = "GameObject");
        ~GameObject() override;

        const std::string& GetName() const { return m_name; }
        void SetName(std::string name) { m_name = std::move(name); }

        /// The object's own active flag.
        bool ActiveSelf() const { return m_activeSelf; }
        /// Active itself and every ancestor active.
        bool ActiveInHierarchy() const { return m_activeInHierarchy; }
        /// Switches the object on or off; off hides its subtree from updates and ends its routines.
        void SetActive(bool active);

        /// Physics and render layer, 0 to 31. [Default: 0]
        int GetLayer() const { return m_layer; }
        void SetLayer(int layer)
        {
            if (layer == m_layer)
                return;
            m_layer = layer;
            s_layerChanges.fetch_add(1, std::memory_order_relaxed);
        }
        /// Counts the layer changes of every object; while it stands still, layers need no second look.
        static std::uint64_t LayerChanges() { return s_layerChanges.load(std::memory_order_relaxed); }

        Transform& GetTransform() { return *m_transform; }
        const Transform& GetTransform() const { return *m_transform; }
        Scene* GetScene() const { return m_scene; }
        /// True for objects of a template store (prefabs): they never receive lifecycle calls.
        bool IsTemplate() const;

        /// Adds a component; in a running scene it wakes at once when the object is active.
        template <class T, class... Args>
        T* AddComponent(Args&&... args)
        {
            auto component = std::make_unique<T>(std::forward<Args>(args)...);
            T* raw = component.get();
            AttachComponent(std::move(component));
            return raw;
        }
        /// Adds an already built component (used by content loading and copies).
        Component* AttachComponent(std::unique_ptr<Component> component);

        const std::vector<std::unique_ptr<Component>>& Components() const { return m_components; }

        template <class T>
        T* GetComponent() const
        {
            for (const auto& c : m_components)
            {
                if (auto* t = dynamic_cast<T*>(c.get()); t && !c->m_destroyQueued)
                    return t;
            }
            return nullptr;
        }

        template <class T>
        void GetComponents(std::vector<T*>& out) const
        {
            for (const auto& c : m_components)
            {
                if (auto* t = dynamic_cast<T*>(c.get()); t && !c->m_destroyQueued)
                    out.push_back(t);
            }
        }

        template <class T>
        T* GetComponentInChildren(bool includeInactive = false) const
        {
            if (!includeInactive && !m_activeInHierarchy)
                return nullptr;
            if (T* t = GetComponent<T>())
                return t;
            for (Transform* child : m_transform->Children())
            {
                if (T* t = child->GetGameObject().GetComponentInChildren<T>(includeInactive))
                    return t;
            }
            return nullptr;
        }

        template <class T>
        void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const
        {
            if (!includeInactive && !m_activeInHierarchy)
                return;
            GetComponents<T>(out);
            for (Transform* child : m_transform->Children())
                child->GetGameObject().GetComponentsInChildren<T>(out, includeInactive);
        }

        /// Calls `fn` with each component that `GetComponentsInChildren` would list, in the same
        /// order, without building the list (for effects applied during play). `fn` must not add
        /// or remove components or children on the way.
        template <class T, class Fn>
        void ForEachComponentInChildren(Fn&& fn, bool includeInactive = false) const
        {
            if (!includeInactive && !m_activeInHierarchy)
                return;
            for (const auto& c : m_components)
            {
                if (auto* t = dynamic_cast<T*>(c.get()); t && !c->m_destroyQueued)
                    fn(t);
            }
            for (Transform* child : m_transform->Children())
                child->GetGameObject().ForEachComponentInChildren<T>(fn, includeInactive);
        }

        template <class T>
        std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const
        {
            std::vector<T*> out;
            GetComponentsInChildren<T>(out, includeInactive);
            return out;
        }

        template <class T>
        T* GetComponentInParent() const
        {
            for (const Transform* t = m_transform; t; t = t->GetParent())
            {
                if (T* c = t->GetGameObject().GetComponent<T>())
                    return c;
            }
            return nullptr;
        }

        /// Whether `Destroy` was called on it (it is still there until the end of the frame).
        bool IsDestroyQueued() const { return m_destroyQueued; }

    private:
        friend class Scene;
        friend class Transform;
        friend class Engine;
        friend void DontDestroyOnLoad(GameObject* go);

        std::string m_name;
        bool m_activeSelf = true;
        bool m_activeInHierarchy = false;
        bool m_destroyQueued = false;
        bool m_persistent = false;
        int m_layer = 0;
        Transform* m_transform = nullptr;
        std::vector<std::unique_ptr<Component>> m_components;
        Scene* m_scene = nullptr;
        int m_sceneIndex = -1;
        static inline std::atomic<std::uint64_t> s_layerChanges{0};
    };

    template <class T>
    T* Component::GetComponent() const
    {
        return m_gameObject->GetComponent<T>();
    }
    template <class T>
    T* Component::GetComponentInChildren(bool includeInactive) const
    {
        return m_gameObject->GetComponentInChildren<T>(includeInactive);
    }
    template <class T>
    std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const
    {
        return m_gameObject->GetComponentsInChildren<T>(includeInactive);
    }
    template <class T>
    T* Component::GetComponentInParent() const
    {
        return m_gameObject->GetComponentInParent<T>();
    }
}
