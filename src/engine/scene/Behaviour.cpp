/*
 * Passes a behaviour's routines and delayed calls on to the Engine singleton, with `this` as the
 * owner they are filed under. No list is held here, so the destructor has to clear the engine's
 * entries.
 */
#include "engine/scene/Behaviour.h"

#include "engine/scene/Engine.h"

#include <string>

namespace engine
{
    Behaviour::~Behaviour()
    {
        // Asked before Get, so a behaviour destroyed while no engine exists skips the cleanup.
        if (Engine::Exists())
        {
            Engine& engine = Engine::Get();
            // Without these two calls, entries filed under this address would outlive the object.
            engine.GetRoutines().StopAll(this);
            engine.CancelInvoke(this, {}, true);
        }
    }

    void Behaviour::StartRoutine(std::string_view name, Routine routine)
    {
        // An inactive object cannot run routines; the routine is dropped, as the engine would.
        if (!GetGameObject().ActiveInHierarchy())
            return;
        Engine::Get().GetRoutines().Start(this, name, std::move(routine));
    }

    void Behaviour::StopRoutine(std::string_view name)
    {
        Engine::Get().GetRoutines().Stop(this, name);
    }

    void Behaviour::StopAllRoutines() { Engine::Get().GetRoutines().StopAll(this); }

    int Behaviour::RunningRoutineCount(std::string_view name) const
    {
        return Engine::Get().GetRoutines().Count(this, name);
    }

    void Behaviour::Invoke(std::string_view name, float delay, std::function<void()> fn)
    {
        // A one-shot call is the repeating kind with no rate and the repeat flag off.
        Engine::Get().AddInvoke(this, name, delay, 0.0f, false, std::move(fn));
    }

    void Behaviour::InvokeRepeating(std::string_view name, float delay, float rate, std::function<void()> fn)
    {
        Engine::Get().AddInvoke(this, name, delay, rate, true, std::move(fn));
    }

    void Behaviour::CancelInvoke(std::string_view name) { Engine::Get().CancelInvoke(this, name, false); }
    void Behaviour::CancelInvoke() { Engine::Get().CancelInvoke(this, {}, true); }
    bool Behaviour::IsInvoking(std::string_view name) const { return Engine::Get().IsInvoking(this, name); }
}
