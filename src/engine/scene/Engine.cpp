/*
 * Runs the game frame by frame and keeps the lists a frame walks: stage callbacks, behaviours,
 * queued starts and delayed calls. Tick sets the order in which they run, and the Run methods each
 * work through one list. Game code called from these loops may change the same lists, so removal
 * only blanks an entry, and the gaps are closed at fixed points: callbacks at the start of Tick,
 * delayed calls at the end of RunInvokes, behaviours at the end of Tick. The free functions at the
 * end pass their work to a scene.
 */
#include "engine/scene/Engine.h"

#include "engine/log/Log.h"
#include "engine/time/Time.h"

#include <algorithm>
#include <cassert>

namespace engine
{
    namespace
    {
        // Not owning: the constructor sets it and the destructor clears it.
        Engine* s_engine = nullptr;
    }

    Engine::Engine()
    {
        assert(!s_engine && "only one engine may exist at a time");
        // Set before the scenes are built, so Engine::Get() already answers while they are
        // constructed, though GetScene() has nothing to return until m_scene is assigned.
        s_engine = this;
        Time::Reset();
        m_templates = std::make_unique<Scene>(this, false);
        m_scene = std::make_unique<Scene>(this, true);
    }

    Engine::~Engine()
    {
        // Scene objects first (their behaviours unregister from systems), then systems in
        // reverse creation order.
        m_scene.reset();
        m_templates.reset();
        // Popped one by one from the back, because clearing a vector does not promise an order of
        // destruction.
        while (!m_systems.empty())
            m_systems.pop_back();
        m_invokes.clear();
        // Cleared last, so destructors run by the lines above can still reach Engine::Get().
        s_engine = nullptr;
    }

    // Needs a living engine; code that may run without one asks Exists() first.
    Engine& Engine::Get()
    {
        assert(s_engine && "no engine is running");
        return *s_engine;
    }

    bool Engine::Exists() { return s_engine != nullptr; }

    // ---- Stages ----------------------------------------------------------------------------

    int Engine::AddStageCallback(FrameStage stage, int order, std::function<void()> callback)
    {
        int id = m_nextCallbackId++;
        StageCallback cb{id, stage, order, std::move(callback)};
        // upper_bound lands behind entries that compare equal, which gives registration order
        // within a stage: with orders 0, 10, 20 present, a new 10 goes between the old 10 and the
        // 20.
        auto pos = std::upper_bound(m_stageCallbacks.begin(), m_stageCallbacks.end(), cb,
                                    [](const StageCallback& a, const StageCallback& b) {
                                        if (a.Stage != b.Stage)
                                            return a.Stage < b.Stage;
                                        return a.Order < b.Order;
                                    });
        m_stageCallbacks.insert(pos, std::move(cb));
        return id;
    }

    // An unknown id is ignored. Erasing here would shift the entries under the index that RunStage
    // is using.
    void Engine::RemoveStageCallback(int id)
    {
        auto it = std::find_if(m_stageCallbacks.begin(), m_stageCallbacks.end(),
                               [id](const StageCallback& c) { return c.Id == id; });
        if (it != m_stageCallbacks.end())
            it->Fn = nullptr; // removed for good at the next frame start, safe while iterating
    }

    // The list holds all stages sorted together, so one pass that picks out a single stage meets
    // its callbacks in the right order.
    void Engine::RunStage(FrameStage stage)
    {
        for (size_t i = 0; i < m_stageCallbacks.size(); ++i)
        {
            if (m_stageCallbacks[i].Stage == stage && m_stageCallbacks[i].Fn)
                m_stageCallbacks[i].Fn();
        }
    }

    // ---- Behaviours ------------------------------------------------------------------------

    void Engine::RegisterBehaviour(Behaviour& b)
    {
        // A slot of 0 or more means the behaviour is already listed.
        if (b.m_updateSlot >= 0)
            return;
        // The slot is the behaviour's index in m_behaviours, so unregistering needs no search;
        // Tick rewrites it when it compacts the list.
        b.m_updateSlot = static_cast<int>(m_behaviours.size());
        m_behaviours.push_back(&b);
    }

    void Engine::UnregisterBehaviour(Behaviour& b)
    {
        if (b.m_updateSlot < 0)
            return;
        // The slot is blanked, not erased, because the loops in Tick walk by index up to a count
        // taken beforehand. With 5 slots and one blanked, the vector stays at 5 and
        // BehaviourCount() gives 4.
        m_behaviours[static_cast<size_t>(b.m_updateSlot)] = nullptr;
        b.m_updateSlot = -1;
        ++m_freeBehaviourSlots;
        m_behavioursDirty = true;
    }

    // Queued as a handle, so a behaviour destroyed while waiting reads as null. One queued twice
    // still starts once, since RunPendingStarts passes over those with m_started set.
    void Engine::QueueStart(Behaviour& b)
    {
        b.m_startQueued = true;
        m_pendingStarts.emplace_back(&b);
    }

    void Engine::RunPendingStarts()
    {
        if (m_pendingStarts.empty())
            return;
        // The two lists trade places and keep their room, so starting objects in play (a pooled
        // copy's first time out) does not allocate; starts queued meanwhile wait for the next call.
        m_startsRunning.clear();
        m_startsRunning.swap(m_pendingStarts);
        for (auto& ref : m_startsRunning)
        {
            Behaviour* b = ref.Get();
            if (!b || b->m_started)
                continue;
            // On its way out before its first frame (a duplicate singleton, say): it never starts.
            bool doomed = b->m_destroyQueued;
            // Looks at the behaviour's own object and then each ancestor, because a queued parent
            // dooms its children too.
            for (const Transform* t = &b->GetTransform(); t && !doomed; t = t->GetParent())
                doomed = t->GetGameObject().IsDestroyQueued();
            if (doomed)
            {
                b->m_startQueued = false;
                continue;
            }
            if (!b->IsActiveAndEnabled() || !b->m_enabledCalled)
            {
                // Switched off before its first frame: it starts when it is switched on again.
                b->m_startQueued = false;
                continue;
            }
            // Set before the call, so a QueueStart made from inside Start() cannot lead to a
            // second Start().
            b->m_started = true;
            b->Start();
        }
        m_startsRunning.clear();
    }

    // ---- Delayed calls ---------------------------------------------------------------------

    void Engine::ReserveInvokes(int count)
    {
        // A negative count would become a huge size once cast, so it is filtered out first.
        if (count > 0)
            m_invokes.reserve(static_cast<size_t>(count));
    }

    void Engine::AddInvoke(Behaviour* owner, std::string_view name, float delay, float rate, bool repeating,
                           std::function<void()> fn)
    {
        // Due is an absolute game time, and a negative delay counts as zero: at time 10, a delay
        // of 0.5 gives 10.5 and a delay of -2 gives 10.
        m_invokes.push_back(InvokeEntry{owner, std::string(name), Time::GameTime() + std::max(0.0f, delay),
                                        rate, repeating, m_invokeSequence++, std::move(fn), true});
    }

    // With `all` set the name is not looked at. Entries are only marked here, since the cancel may
    // come from a call that RunInvokes is making; that method erases them after its loop.
    void Engine::CancelInvoke(const Behaviour* owner, std::string_view name, bool all)
    {
        for (auto& e : m_invokes)
        {
            if (e.Alive && e.Owner == owner && (all || e.Name == name))
                e.Alive = false;
        }
    }

    // A one-shot call no longer counts while its own function runs, but a repeating one does.
    bool Engine::IsInvoking(const Behaviour* owner, std::string_view name) const
    {
        return std::any_of(m_invokes.begin(), m_invokes.end(),
                           [&](const InvokeEntry& e) { return e.Alive && e.Owner == owner && e.Name == name; });
    }

    void Engine::RunInvokes()
    {
        if (m_invokes.empty())
            return;
        // The margin lets a call run this frame when rounding puts its due time a hair after the
        // clock: due 0.5 runs at 0.4999995.
        const double now = Time::GameTime() + 1e-6;
        // Run due calls earliest first; a call may schedule or cancel others.
        while (true)
        {
            // The search starts afresh after each call, as an index kept from before could miss an
            // entry the call added or cancelled.
            int best = -1;
            for (int i = 0; i < static_cast<int>(m_invokes.size()); ++i)
            {
                const InvokeEntry& e = m_invokes[i];
                if (!e.Alive || e.Due > now)
                    continue;
                if (best < 0 || e.Due < m_invokes[best].Due ||
                    (e.Due == m_invokes[best].Due && e.Sequence < m_invokes[best].Sequence))
                    best = i;
            }
            if (best < 0)
                break;
            InvokeEntry& e = m_invokes[best];
            std::function<void()> fn;
            // A repeating call with a rate of zero or less runs once; its due time would never
            // move on and the loop would not end.
            if (e.Repeating && e.Rate > 0.0f)
            {
                // Counts from the last due time, not from now, so the rhythm holds and missed
                // calls are made up: rate 0.5, due 1.0 and time 2.1 give runs for 1.0, 1.5 and
                // 2.0, then 2.5 is next.
                e.Due += e.Rate;
                // A fresh sequence number puts it behind other calls due at the same moment.
                e.Sequence = m_invokeSequence++;
                // Copied out, because the call may add entries and move the vector's storage; `e`
                // must not be used after it.
                fn = e.Fn;
            }
            else
            {
                e.Alive = false;
                fn = std::move(e.Fn);
            }
            if (fn)
                fn();
        }
        m_invokes.erase(std::remove_if(m_invokes.begin(), m_invokes.end(), [](const InvokeEntry& e) { return !e.Alive; }),
                        m_invokes.end());
    }

    // ---- The frame -------------------------------------------------------------------------

    void Engine::Tick(float realSeconds)
    {
        // Swept before a stage runs, so this frame's RunStage loops start on a list without gaps.
        m_stageCallbacks.erase(std::remove_if(m_stageCallbacks.begin(), m_stageCallbacks.end(),
                                              [](const StageCallback& c) { return !c.Fn; }),
                               m_stageCallbacks.end());
        Time::BeginFrame(realSeconds);
        RunStage(FrameStage::Input);
        // Behaviours started here already take part in this frame's fixed steps; the second pass
        // below catches those queued during the steps.
        RunPendingStarts();

        // Frame time is saved up and spent in whole steps, with the rest carried over: were the
        // step 0.02, a frame of 0.05 would run two steps and keep 0.01.
        m_fixedAccumulator += Time::DeltaTime();
        while (m_fixedAccumulator + 1e-7 >= Time::c_FixedDeltaTime)
        {
            m_fixedAccumulator -= Time::c_FixedDeltaTime;
            Time::AdvanceFixedTime();
            Time::SetInFixedStep(true);
            // The count is fixed up front, so behaviours registered by a FixedUpdate wait for a
            // later loop, and indexing survives a growing vector.
            const size_t count = m_behaviours.size();
            for (size_t i = 0; i < count; ++i)
            {
                Behaviour* b = m_behaviours[i];
                if (b && b->m_started && b->m_enabledCalled)
                    b->FixedUpdate();
            }
            RunStage(FrameStage::PhysicsStep);
            Time::SetInFixedStep(false);
        }

        RunPendingStarts();
        {
            const size_t count = m_behaviours.size();
            for (size_t i = 0; i < count; ++i)
            {
                Behaviour* b = m_behaviours[i];
                if (b && b->m_started && b->m_enabledCalled)
                    b->Update();
            }
        }
        // Comes after Update, so a zero-delay call made in Update still runs in the same frame.
        RunInvokes();
        m_routines.RunFrame(Time::GameTime(), Time::RealTime(), Time::FrameCount());
        RunStage(FrameStage::Tweens);
        RunStage(FrameStage::Animation);
        {
            const size_t count = m_behaviours.size();
            for (size_t i = 0; i < count; ++i)
            {
                Behaviour* b = m_behaviours[i];
                if (b && b->m_started && b->m_enabledCalled)
                    b->LateUpdate();
            }
        }
        RunStage(FrameStage::Cameras);
        RunStage(FrameStage::Render);
        m_routines.RunEndOfFrame();
        RunStage(FrameStage::EndOfFrame);
        m_scene->ProcessDestroyQueue();

        // Follows the destroy queue, so slots emptied by it close in this frame too.
        if (m_behavioursDirty)
        {
            // Compact the update list, keeping order.
            size_t w = 0;
            // A list of A, null, C becomes A, C, and C's slot changes from 2 to 1 to match its new
            // place.
            for (size_t r = 0; r < m_behaviours.size(); ++r)
            {
                if (Behaviour* b = m_behaviours[r])
                {
                    b->m_updateSlot = static_cast<int>(w);
                    m_behaviours[w++] = b;
                }
            }
            m_behaviours.resize(w);
            m_freeBehaviourSlots = 0;
            m_behavioursDirty = false;
        }
    }

    void Engine::RunFrames(int count, float realSeconds)
    {
        // A quit request lets the current frame finish and stops the next one.
        for (int i = 0; i < count && !m_quitRequested; ++i)
            Tick(realSeconds);
    }

    void Engine::SendApplicationPause(bool paused)
    {
        // Works on a copy made of handles, since a handler may register, unregister or destroy
        // behaviours. Blank slots turn into empty handles and are skipped; m_started is not asked
        // for.
        std::vector<Ref<Behaviour>> targets(m_behaviours.begin(), m_behaviours.end());
        for (auto& b : targets)
        {
            if (b && b->IsActiveAndEnabled())
                b->OnApplicationPause(paused);
        }
    }

    void Engine::SendApplicationFocus(bool focused)
    {
        std::vector<Ref<Behaviour>> targets(m_behaviours.begin(), m_behaviours.end());
        for (auto& b : targets)
        {
            if (b && b->IsActiveAndEnabled())
                b->OnApplicationFocus(focused);
        }
    }

    // ---- Free functions --------------------------------------------------------------------

    GameObject* Instantiate(const GameObject& original, Transform* parent)
    {
        return Engine::Get().GetScene().Instantiate(original, parent, false);
    }

    GameObject* Instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                            Transform* parent)
    {
        GameObject* copy = Engine::Get().GetScene().Instantiate(original, parent, false);
        // Placed after the copy is made, so code that runs during the copying does not yet see
        // this position.
        copy->GetTransform().SetPositionAndRotation(position, rotation);
        return copy;
    }

    void Destroy(GameObject* go)
    {
        // The scene comes from the object, not from the running engine; null, or an object in no
        // scene, is ignored.
        if (go && go->GetScene())
            go->GetScene()->Destroy(go);
    }

    void Destroy(Component* component)
    {
        if (component && component->GetGameObject().GetScene())
            component->GetGameObject().GetScene()->Destroy(component);
    }

    void DestroyImmediate(GameObject* go)
    {
        if (go && go->GetScene())
            go->GetScene()->DestroyImmediate(go);
    }

    void DestroyImmediate(Component* component)
    {
        if (component && component->GetGameObject().GetScene())
            component->GetGameObject().GetScene()->DestroyImmediate(component);
    }

    void DontDestroyOnLoad(GameObject* go)
    {
        if (!go)
            return;
        // Made a root first, so it does not hang below a parent that lacks the flag.
        if (go->GetTransform().GetParent())
            go->GetTransform().SetParent(nullptr, true);
        go->m_persistent = true;
    }
}
