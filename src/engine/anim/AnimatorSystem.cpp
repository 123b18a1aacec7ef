/*
 * Keeps plain pointers to the registered animators and steps them in one pass per frame, from a
 * callback on the animation stage. The constructor publishes the instance in `s_system` and
 * registers the callback; the destructor undoes both. `Remove` and `Update` share `m_updating` and
 * `m_dirty`, so that the list is not compacted while the pass walks it.
 */
#include "engine/anim/AnimatorSystem.h"

#include "engine/anim/Animator.h"
#include "engine/time/Time.h"

#include <algorithm>

namespace engine
{
    namespace
    {
        AnimatorSystem* s_system = nullptr;
    }

    AnimatorSystem::AnimatorSystem()
    {
        s_system = this;
        m_animators.reserve(64);
        m_stageCallback = Engine::Get().AddStageCallback(FrameStage::Animation, 0, [this] { Update(); });
    }

    AnimatorSystem::~AnimatorSystem()
    {
        // The callback captures `this`, so it has to be gone before the object is.
        if (Engine::Exists())
            Engine::Get().RemoveStageCallback(m_stageCallback);
        if (s_system == this)
            s_system = nullptr;
    }

    AnimatorSystem* AnimatorSystem::Current()
    {
        if (s_system)
            return s_system;
        return Engine::Exists() ? &Engine::Get().GetSystem<AnimatorSystem>() : nullptr;
    }

    AnimatorSystem* AnimatorSystem::Existing() { return s_system; }

    void AnimatorSystem::Add(Animator* animator) { m_animators.push_back(animator); }

    void AnimatorSystem::Remove(Animator* animator)
    {
        auto it = std::find(m_animators.begin(), m_animators.end(), animator);
        if (it == m_animators.end())
            return;
        *it = nullptr;
        // Erasing in mid-pass would shift the later entries under the index in `Update`: with A,
        // B, C and B removed at i = 1, C would move to slot 1 and miss its step. The null slot is
        // skipped and swept after the loop.
        m_dirty = true;
        if (!m_updating)
        {
            m_animators.erase(std::remove(m_animators.begin(), m_animators.end(), nullptr), m_animators.end());
            m_dirty = false;
        }
    }

    void AnimatorSystem::Update()
    {
        const float gameDelta = Time::DeltaTime();
        const float realDelta = Time::UnscaledDeltaTime();
        m_updating = true;
        // Animators switched on during the pass start next frame.
        const size_t count = m_animators.size();
        for (size_t i = 0; i < count; ++i)
        {
            if (Animator* a = m_animators[i])
                a->Advance(a->GetUpdateMode() == AnimatorUpdateMode::UnscaledTime ? realDelta : gameDelta);
        }
        m_updating = false;
        if (m_dirty)
        {
            m_animators.erase(std::remove(m_animators.begin(), m_animators.end(), nullptr), m_animators.end());
            m_dirty = false;
        }
    }
}
