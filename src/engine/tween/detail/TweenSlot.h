#pragma once

#include "engine/tween/Ease.h"
#include "engine/tween/SmallFunction.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenValue.h"

#include <cstdint>
#include <memory>

namespace engine
{
    struct LifeToken;

    namespace detail
    {
        inline constexpr uint32_t c_NoSlot = 0xffffffffu;

        enum class TweenKind : uint8_t
        {
            Free,
            Value,
            Jump,
            Empty,    // a delayed call, a sequence's callback or interval
            Sequence,
        };

        /// How a member was placed on its sequence's timeline; resolved when the sequence starts.
        enum class SequencePlacement : uint8_t
        {
            Append,
            Join,
            Insert,
            Interval,
        };

        /// The part of a pooled tween that a running tween touches every frame, with its setter:
        /// 96 bytes, packed densely so a frame of many tweens streams through them. A jump keeps
        /// its height in `End[3]` and its hop count in `Start[3]` (a jump moves a three-component
        /// value, so those are free).
        struct TweenSlot
        {
            // Timing, on the tween's own clock; `Position` counts the delay.
            float Position = 0.0f;
            float Delay = 0.0f;
            float Duration = 0.0f;
            float Start[4] = {0, 0, 0, 0};
            float End[4] = {0, 0, 0, 0};
            TweenKind Kind = TweenKind::Free;
            TweenValueKind ValueKind = TweenValueKind::Float;
            Ease Curve = c_DefaultEase;
            bool RealTime : 1 = false;
            bool Snapping : 1 = false;
            bool Relative : 1 = false;
            bool Paused : 1 = false;
            bool Started : 1 = false;
            bool Done : 1 = false;
            bool Linked : 1 = false;
            bool InSequence : 1 = false;

            TweenSetter Set;
        };

        /// The rest of a pooled tween: touched when it starts, ends, is found by target or plays
        /// in a sequence.
        struct TweenSlotExtra
        {
            /// Matches the handles of the tween that holds the slot; 0 while free.
            uint32_t Generation = 0;
            // Sequence tree: a member knows its sequence and its next sibling.
            uint32_t Parent = c_NoSlot;
            uint32_t FirstChild = c_NoSlot;
            uint32_t LastChild = c_NoSlot;
            uint32_t NextSibling = c_NoSlot;
            SequencePlacement Placement = SequencePlacement::Append;
            float InsertAt = 0.0f;

            const void* Target = nullptr;
            std::shared_ptr<LifeToken> Link;

            SmallFunction<void(float*)> Get;
            TweenCallback OnStart;
            TweenCallback OnComplete;
        };
    }
}
