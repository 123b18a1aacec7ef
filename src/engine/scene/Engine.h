#pragma once

#include "engine/scene/Behaviour.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Scene.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

namespace engine
{
    /// Points of the frame where engine systems hook in (physics, tweens, animation, cameras,
    /// rendering). Within a stage, callbacks run by ascending order value, then registration.
    enum class FrameStage
    {
        Input,        // frame start: platform events, scripted input, service completions
        PhysicsStep,  // inside each fixed step, after every FixedUpdate: simulation and triggers
        Tweens,       // after Update, delayed calls and routines
        Animation,    // animators, particles, navigation agents
        Cameras,      // after LateUpdate
        Render,
        EndOfFrame,   // after end-of-frame routines, before deferred destruction
    };

    /// An engine-wide service created on first use (physics world, tween runner, ...).
    class EngineSystem
    {
    public:
        virtual ~EngineSystem() = default;
    };

    /// The running engine: the live scene, the template store for prefabs, the frame loop, the
    /// routine scheduler, delayed calls and systems. One exists at a time; `Engine::Get()` reaches
    /// it. The frame order is: input, fixed steps (FixedUpdate, physics), Start of new behaviours,
    /// Update, delayed calls, routines, tweens, animation, LateUpdate, cameras, render,
    /// end-of-frame routines, deferred destruction.
    class Engine
    {
    public:
        Engine();
        ~Engine();
        Engine(const Engine&) = delete;
        Engine& operator=(const Engine&) = delete;

        static Engine& Get();
        static bool Exists();

        Scene& GetScene() { return *m_scene; }
        Scene& GetTemplates() { return *m_templates; }
        RoutineScheduler& GetRoutines() { return m_routines; }

        /// Runs one frame that lasted `realSeconds` of real time.
        void Tick(float realSeconds);
        /// Runs `count` frames of 1/60 s (the headless virtual clock).
        void RunFrames(int count, float realSeconds = 1.0f / 60.0f);

        /// Registers a stage callback; returns an id for `RemoveStageCallback`.
        int AddStageCallback(FrameStage stage, int order, std::function<void()> callback);
        void RemoveStageCallback(int id);

        /// The system of type T, created on first use.
        template <class T>
        T& GetSystem()
        {
            for (auto& [type, system] : m_systems)
            {
                if (type == std::type_index(typeid(T)))
                    return static_cast<T&>(*system);
            }
            auto owned = std::make_unique<T>();
            T& ref = *owned;
            m_systems.emplace_back(std::type_index(typeid(T)), std::move(owned));
            return ref;
        }
        template <class T>
        T* FindSystem()
        {
            for (auto& [type, system] : m_systems)
            {
                if (type == std::type_index(typeid(T)))
                    return static_cast<T*>(system.get());
            }
            return nullptr;
        }

        /// Sends a pause or focus change to every active behaviour.
        void SendApplicationPause(bool paused);
        void SendApplicationFocus(bool focused);

        /// Asks the run loop to stop after this frame.
        void Quit() { m_quitRequested = true; }
        bool QuitRequested() const { return m_quitRequested; }

        // Delayed calls (reached through Behaviour::Invoke).
        /// Room for `count` delayed calls waiting at once.
        void ReserveInvokes(int count);
        void AddInvoke(Behaviour* owner, std::string_view name, float delay, float rate, bool repeating,
                       std::function<void()> fn);
        void CancelInvoke(const Behaviour* owner, std::string_view name, bool all);
        bool IsInvoking(const Behaviour* owner, std::string_view name) const;

        // Behaviour bookkeeping (reached through Scene).
        void RegisterBehaviour(Behaviour& b);
        void UnregisterBehaviour(Behaviour& b);
        void QueueStart(Behaviour& b);
        size_t BehaviourCount() const { return m_behaviours.size() - m_freeBehaviourSlots; }

    private:
        void RunStage(FrameStage stage);
        void RunPendingStarts();
        void RunInvokes();

        struct StageCallback
        {
            int Id;
            FrameStage Stage;
            int Order;
            std::function<void()> Fn;
        };
        struct InvokeEntry
        {
            Behaviour* Owner;
            std::string Name;
            double Due;
            float Rate;
            bool Repeating;
            uint64_t Sequence;
            std::function<void()> Fn;
            bool Alive;
        };

        RoutineScheduler m_routines;
        std::unique_ptr<Scene> m_templates;
        std::unique_ptr<Scene> m_scene;
        std::vector<std::pair<std::type_index, std::unique_ptr<EngineSystem>>> m_systems;
        std::vector<StageCallback> m_stageCallbacks;
        int m_nextCallbackId = 1;
        std::vector<Behaviour*> m_behaviours;
        size_t m_freeBehaviourSlots = 0;
        bool m_behavioursDirty = false;
        std::vector<Ref<Behaviour>> m_pendingStarts;
        std::vector<Ref<Behaviour>> m_startsRunning;
        std::vector<InvokeEntry> m_invokes;
        uint64_t m_invokeSequence = 0;
        double m_fixedAccumulator = 0.0;
        bool m_quitRequested = false;
    };

    // ---- Convenience over the running engine -------------------------------------------------

    /// Deep copy of `original` into the running scene; placed at its own local values under `parent`.
    GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
    /// Deep copy placed at a world position and rotation.
    GameObject* Instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                            Transform* parent = nullptr);
    /// Copy of the object carrying `component`; returns the copy's matching component.
    template <class T>
    T* Instantiate(const T& component, Transform* parent = nullptr)
    {
        const GameObject& source = component.GetGameObject();
        GameObject* copy = Instantiate(source, parent);
        // The component sits at the same index of the copy's component list.
        const auto& src = source.Components();
        for (size_t i = 0; i < src.size(); ++i)
        {
            if (src[i].get() == &component)
                return dynamic_cast<T*>(copy->Components()[i].get());
        }
        return copy->GetComponent<T>();
    }
    template <class T>
    T* Instantiate(const T& component, const Vector3& position, const Quaternion& rotation, Transform* parent = nullptr)
    {
        T* copy = Instantiate(component, parent);
        copy->GetTransform().SetPositionAndRotation(position, rotation);
        return copy;
    }
    /// Destroys at the end of the frame.
    void Destroy(GameObject* go);
    void Destroy(Component* component);
    /// Destroys at once.
    void DestroyImmediate(GameObject* go);
    void DestroyImmediate(Component* component);
    /// Keeps a root object alive across scene loads (a child is made a root first).
    void DontDestroyOnLoad(GameObject* go);
    /// First active component of type T in the running scene.
    template <class T>
    T* FindObjectOfType()
    {
        return Engine::Get().GetScene().FindObjectOfType<T>();
    }
}
