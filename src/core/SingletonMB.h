#pragma once

#include "engine/scene/Behaviour.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflection.h"

/// Base of every scene-wide manager: one instance of `T` (the deriving manager itself) is reachable
/// from anywhere through `Instance()`.
///
/// The first instance wins: it is registered by its own `Awake`, or earlier by a lookup that found it
/// in the scene. A later copy destroys its whole scene object at the end of the frame. With
/// `m_persistAcrossScene` the manager's object becomes a root that survives scene loads. A manager
/// with its own on-creation work overrides `Awake` and calls this one first.
template <class T>
class SingletonMB : public engine::Behaviour
{
public:
    /// The registered instance; searched in the running scene when none is registered or the
    /// registered one is gone. nullptr when the scene has no active component of type T.
    static T* Instance()
    {
        if (!_instance && engine::Engine::Exists())
            _instance = engine::FindObjectOfType<T>();
        return _instance.Get();
    }

    /// Registers this component as the instance, or removes its object when another one is.
    void Awake() override
    {
        T* registered = _instance.Get();
        if (registered && registered != static_cast<T*>(this))
        {
            engine::Destroy(&GetGameObject());
            return;
        }
        _instance = static_cast<T*>(this);
        if (m_persistAcrossScene)
            engine::DontDestroyOnLoad(&GetGameObject());
    }

    template <class B>
    static void Reflect(engine::TypeBuilder<B>& b)
    {
        b.Field("m_persistAcrossScene", &SingletonMB::m_persistAcrossScene);
    }

private:
    /// Keeps the manager's object alive across scene loads (as a root). [Default: false]
    bool m_persistAcrossScene = false;

    static inline engine::Ref<T> _instance;
};
