#pragma once

#include "engine/tween/Tween.h"

namespace engine
{
    /// A tween made of other tweens laid out on one timeline. `Append` places a tween after
    /// everything so far, `Join` at the same start as the last appended or inserted one, `Insert`
    /// at a given position; a member's own delay counts as part of its span. A tween added to a
    /// sequence stops running by itself: the sequence drives it, and its start value is read when
    /// the sequence first reaches it. Members must be added in the frame the sequence is made,
    /// before it starts playing. The sequence's clock, delay, ease (on its whole timeline), target
    /// and link work as for a single tween; killing it kills its members.
    class Sequence : public Tween
    {
    public:
        Sequence() = default;

        /// Adds `tween` after the current end of the timeline.
        Sequence& Append(Tween tween);
        /// Adds `tween` at the start position of the previously added tween.
        Sequence& Join(Tween tween);
        /// Adds `tween` at `position` seconds from the timeline's start.
        Sequence& Insert(float position, Tween tween);
        /// Adds a call at the current end of the timeline.
        Sequence& AppendCallback(TweenCallback callback);
        /// Adds a call at `position` seconds from the timeline's start.
        Sequence& InsertCallback(float position, TweenCallback callback);
        /// Adds an empty stretch at the end of the timeline. [Units: s]
        Sequence& AppendInterval(float seconds);

        Sequence& SetEase(Ease ease)
        {
            Tween::SetEase(ease);
            return *this;
        }
        Sequence& SetDelay(float seconds)
        {
            Tween::SetDelay(seconds);
            return *this;
        }
        Sequence& SetUpdate(bool realTime)
        {
            Tween::SetUpdate(realTime);
            return *this;
        }
        Sequence& SetTarget(const void* target)
        {
            Tween::SetTarget(target);
            return *this;
        }
        Sequence& SetLink(const Object& object)
        {
            Tween::SetLink(object);
            return *this;
        }
        Sequence& OnStart(TweenCallback callback)
        {
            Tween::OnStart(std::move(callback));
            return *this;
        }
        Sequence& OnComplete(TweenCallback callback)
        {
            Tween::OnComplete(std::move(callback));
            return *this;
        }

    private:
        friend class TweenRunner;
        Sequence(uint32_t index, uint32_t generation) : Tween(index, generation) {}
    };
}
