/*
 * Turns the chained building calls of a sequence into members on the runner's timeline. Each call
 * passes a placement and a position to Add, and the runner's Layout works out the times later.
 * Timed calls and intervals are stored as empty tweens, so they take the same path as ordinary
 * members.
 */
#include "engine/tween/Sequence.h"

#include "engine/tween/TweenRunner.h"

namespace engine
{
    using detail::c_NoSlot;
    using detail::SequencePlacement;

    namespace
    {
        // An ended sequence or member, or a missing runner, makes the call do nothing.
        void Add(const Sequence& sequence, const Tween& member, SequencePlacement placement, float position)
        {
            TweenRunner* runner = TweenRunner::Existing();
            if (!runner || !runner->ResolveActive(sequence))
                return;
            const uint32_t index = runner->IndexOf(member);
            if (index != c_NoSlot)
                runner->AddMember(sequence, index, placement, position);
        }
    }

    Sequence& Sequence::Append(Tween tween)
    {
        Add(*this, tween, SequencePlacement::Append, 0.0f);
        return *this;
    }

    Sequence& Sequence::Join(Tween tween)
    {
        Add(*this, tween, SequencePlacement::Join, 0.0f);
        return *this;
    }

    Sequence& Sequence::Insert(float position, Tween tween)
    {
        Add(*this, tween, SequencePlacement::Insert, position);
        return *this;
    }

    Sequence& Sequence::AppendCallback(TweenCallback callback)
    {
        // Checked before CreateEmpty, because a new tween is listed as active at once and would
        // run its callback by itself if no sequence took it.
        if (TweenRunner* runner = TweenRunner::Existing(); runner && runner->ResolveActive(*this))
            Add(*this, runner->CreateEmpty(0.0f, std::move(callback)), SequencePlacement::Append, 0.0f);
        return *this;
    }

    Sequence& Sequence::InsertCallback(float position, TweenCallback callback)
    {
        if (TweenRunner* runner = TweenRunner::Existing(); runner && runner->ResolveActive(*this))
            Add(*this, runner->CreateEmpty(0.0f, std::move(callback)), SequencePlacement::Insert, position);
        return *this;
    }

    Sequence& Sequence::AppendInterval(float seconds)
    {
        // The Interval placement keeps the anchor that Join uses, so a Join after a 0.5 s interval
        // still starts with the tween before it.
        if (TweenRunner* runner = TweenRunner::Existing(); runner && runner->ResolveActive(*this))
            Add(*this, runner->CreateEmpty(seconds, nullptr), SequencePlacement::Interval, 0.0f);
        return *this;
    }
}
