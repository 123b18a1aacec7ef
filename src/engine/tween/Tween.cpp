/*
 * Turns calls on a handle into changes of the runner's pooled slot. Each call first resolves the
 * handle's index and generation, so a stale or default handle reads as zero or false and its
 * setters do nothing. The setters need a slot that has not ended, while Duration and Elapsed also
 * accept an ended one until the runner releases it.
 */
#include "engine/tween/Tween.h"

#include "engine/scene/Object.h"
#include "engine/tween/TweenRunner.h"

#include <algorithm>

namespace engine
{
    using detail::TweenSlot;

    namespace
    {
        TweenSlot* Active(const Tween& t)
        {
            TweenRunner* runner = TweenRunner::Existing();
            return runner ? runner->ResolveActive(t) : nullptr;
        }
    }

    bool Tween::IsActive() const { return Active(*this) != nullptr; }

    bool Tween::IsPlaying() const
    {
        const TweenSlot* s = Active(*this);
        return s && !s->Paused && s->Started;
    }

    float Tween::Duration() const
    {
        TweenRunner* runner = TweenRunner::Existing();
        if (!runner || !runner->Resolve(*this))
            return 0.0f;
        return runner->DurationOf(m_index);
    }

    float Tween::Elapsed() const
    {
        TweenRunner* runner = TweenRunner::Existing();
        const TweenSlot* s = runner ? runner->Resolve(*this) : nullptr;
        if (!s)
            return 0.0f;
        // Position counts from before the delay: with a delay of 0.5 s, position 0.75 gives 0.25 s
        // played, and a tween still waiting gives 0.
        return std::clamp(s->Position - s->Delay, 0.0f, runner->DurationOf(m_index));
    }

    Tween& Tween::SetEase(Ease ease)
    {
        if (TweenSlot* s = Active(*this))
            s->Curve = ease;
        return *this;
    }

    Tween& Tween::SetDelay(float seconds)
    {
        // Position includes the delay, so changing it after the start would shift the progress
        // already shown.
        if (TweenSlot* s = Active(*this); s && !s->Started)
            s->Delay = std::max(0.0f, seconds);
        return *this;
    }

    Tween& Tween::SetUpdate(bool realTime)
    {
        if (TweenSlot* s = Active(*this))
            s->RealTime = realTime;
        return *this;
    }

    Tween& Tween::SetTarget(const void* target)
    {
        if (Active(*this))
            TweenRunner::Existing()->ExtraOf(m_index).Target = target;
        return *this;
    }

    Tween& Tween::SetLink(const Object& object)
    {
        if (TweenSlot* s = Active(*this))
        {
            // The slot keeps the object's life record and not the object, so the runner can test
            // Alive after the object is gone.
            TweenRunner::Existing()->ExtraOf(m_index).Link = object.Life();
            s->Linked = true;
        }
        return *this;
    }

    Tween& Tween::SetSnapping(bool snapping)
    {
        if (TweenSlot* s = Active(*this))
            s->Snapping = snapping;
        return *this;
    }

    Tween& Tween::SetRelative(bool relative)
    {
        // Begin folds the offset into the end value once, so the flag has no use after the start.
        if (TweenSlot* s = Active(*this); s && !s->Started)
            s->Relative = relative;
        return *this;
    }

    Tween& Tween::OnStart(TweenCallback callback)
    {
        if (Active(*this))
            TweenRunner::Existing()->ExtraOf(m_index).OnStart = std::move(callback);
        return *this;
    }

    Tween& Tween::OnComplete(TweenCallback callback)
    {
        if (Active(*this))
            TweenRunner::Existing()->ExtraOf(m_index).OnComplete = std::move(callback);
        return *this;
    }

    void Tween::Pause()
    {
        // Update tests this flag for the tweens it drives itself; a member is stepped by its
        // sequence whether paused or not.
        if (TweenSlot* s = Active(*this))
            s->Paused = true;
    }

    void Tween::Play()
    {
        if (TweenSlot* s = Active(*this))
            s->Paused = false;
    }

    void Tween::Kill(bool complete)
    {
        if (Active(*this))
            TweenRunner::Existing()->Finish(m_index, complete);
    }
}
