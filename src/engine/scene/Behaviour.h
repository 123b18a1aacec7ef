#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"

#include <functional>
#include <string_view>

namespace engine
{
    class Collider;

    /// A component with per-frame hooks, timed routines and named delayed calls. Routines end when
    /// the object is deactivated or destroyed; delayed calls run in game time and end when the
    /// behaviour is destroyed.
    class Behaviour : public Component
    {
    public:
        ~Behaviour() override;

        /// Runs once, before the first `Update` after the behaviour became active and enabled.
        virtual void Start() {}
        /// Once per frame while active and enabled.
        virtual void Update() {}
        /// Once per fixed physics step (0.02 s of game time) while active and enabled.
        virtual void FixedUpdate() {}
        /// Once per frame after every `Update`, tweens and animation.
        virtual void LateUpdate() {}
        /// A collider entered a trigger on this object.
        virtual void OnTriggerEnter(Collider& other) { (void)other; }
        /// A collider left a trigger on this object.
        virtual void OnTriggerExit(Collider& other) { (void)other; }
        /// The application was paused (true) or resumed (false).
        virtual void OnApplicationPause(bool paused) { (void)paused; }
        /// The application window gained (true) or lost (false) focus.
        virtual void OnApplicationFocus(bool focused) { (void)focused; }

        /// Starts a routine under `name`; it runs at once up to its first wait.
        void StartRoutine(std::string_view name, Routine routine);
        /// Stops every running routine of this behaviour started under `name`.
        void StopRoutine(std::string_view name);
        /// Stops every running routine of this behaviour.
        void StopAllRoutines();
        /// Number of running routines under `name`.
        int RunningRoutineCount(std::string_view name) const;

        /// Calls `fn` after `delay` seconds of game time; `name` is what cancels it.
        void Invoke(std::string_view name, float delay, std::function<void()> fn);
        /// Calls `fn` after `delay`, then every `rate` seconds of game time.
        void InvokeRepeating(std::string_view name, float delay, float rate, std::function<void()> fn);
        /// Cancels the pending calls under `name`.
        void CancelInvoke(std::string_view name);
        /// Cancels every pending call of this behaviour.
        void CancelInvoke();
        /// True when a call under `name` is pending.
        bool IsInvoking(std::string_view name) const;

        bool HasStarted() const { return m_started; }

    private:
        friend class Engine;
        friend class Scene;
        bool m_started = false;
        bool m_startQueued = false;
        int m_updateSlot = -1;
    };
}
