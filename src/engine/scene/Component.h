#pragma once

#include "engine/scene/Object.h"

#include <string>
#include <vector>

namespace engine
{
    class GameObject;
    class Transform;

    /// A part of a game object. Lifecycle hooks run only for objects in the running scene (never for
    /// templates): `Awake` once on the first activation, `OnEnable`/`OnDisable` as the component
    /// becomes active-and-enabled or stops being so, `OnDestroy` when it goes.
    class Component : public Object
    {
    public:
        ~Component() override = default;

        GameObject& GetGameObject() const { return *m_gameObject; }
        Transform& GetTransform() const;
        const std::string& GetName() const;

        /// Whether the component itself is switched on (its object may still be inactive).
        bool IsEnabled() const { return m_enabled; }
        void SetEnabled(bool enabled);
        /// Enabled and its object active in the hierarchy.
        bool IsActiveAndEnabled() const;

        /// Component lookups on the owning object, as on `GameObject`.
        template <class T>
        T* GetComponent() const;
        template <class T>
        T* GetComponentInChildren(bool includeInactive = false) const;
        template <class T>
        std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
        template <class T>
        T* GetComponentInParent() const;

        /// Makes the room in its own lists that its start-up and its first use will take, so that
        /// switching it on in the middle of play takes nothing from the heap. Runs once its object is
        /// built with its fields, as the scene or the copy it belongs to is loaded, before any hook;
        /// it changes nothing a hook or the player sees.
        virtual void MakeRoom() {}
        virtual void Awake() {}
        virtual void OnEnable() {}
        virtual void OnDisable() {}
        virtual void OnDestroy() {}

        /// Whether the engine has run `Awake` on it.
        bool HasAwoken() const { return m_awoken; }

    private:
        friend class GameObject;
        friend class Scene;
        friend class Engine;

        GameObject* m_gameObject = nullptr;
        bool m_enabled = true;
        bool m_awoken = false;
        bool m_enabledCalled = false;
        bool m_destroyQueued = false;
    };
}
