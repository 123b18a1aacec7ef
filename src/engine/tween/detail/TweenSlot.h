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

        /// One pooled tween. Slots live in fixed chunks so references stay valid while callbacks
        /// create more tweens; a slot is released only between update passes.
        struct TweenSlot
        {
            // Timing, on the tween's own clock; `Position` counts the delay.
            float Position = 0.0f;
            float Delay = 0.0f;
            float Duration = 0.0f;
            float Start[4] = {0, 0, 0, 0};
            float End[4] = {0, 0, 0, 0};
            uint32_t Generation = 0;
            TweenKind Kind = TweenKind::Free;
            TweenValueKind ValueKind = TweenValueKind::Float;
            Ease Curve = c_DefaultEase;
            bool RealTime = false;
            bool Snapping = false;
            bool Relative = false;
            bool Paused = false;
            bool Started = false;
            bool Done = false;

            float JumpHeight = 0.0f;
            int Jumps = 1;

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
            SmallFunction<void(const float*)> Set;
            TweenCallback OnStart;
            TweenCallback OnComplete;
        };
    }
}
