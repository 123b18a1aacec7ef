#pragma once

#include "engine/scene/Engine.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenValue.h"
#include "engine/tween/detail/TweenSlot.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine
{
    /// The engine system that owns and advances every tween, in `FrameStage::Tweens`. Tweens sit
    /// in a pool of fixed-size chunks; a finished or killed tween is flagged at once (its handles
    /// go inactive) and its slot is recycled after the update pass, so callbacks may start, kill
    /// and complete tweens freely. Game code goes through `Tweens`; this class is the engine side.
    class TweenRunner final : public EngineSystem
    {
    public:
        TweenRunner();
        ~TweenRunner() override;

        /// The running engine's runner, made on first use; nullptr when no engine runs.
        static TweenRunner* Current();
        /// The runner if it exists already, without making one.
        static TweenRunner* Existing();

        Tween CreateValue(TweenValueKind kind, TweenGetter getter, TweenSetter setter,
                          const float* end, float duration);
        Tween CreateJump(TweenGetter getter, TweenSetter setter, const float* end,
                         float height, int jumps, float duration);
        /// A tween without a value: it waits `duration` after its delay, then completes.
        Tween CreateEmpty(float duration, TweenCallback onComplete);
        Sequence CreateSequence();

        /// The per-tween callbacks, target and link of the slot at `index`.
        detail::TweenSlotExtra& ExtraOf(uint32_t index) { return Extra(index); }
        /// The slot behind a handle, or nullptr when the handle is stale.
        detail::TweenSlot* Resolve(const Tween& tween);
        /// Active slot behind a handle (not finished, not killed), or nullptr.
        detail::TweenSlot* ResolveActive(const Tween& tween);
        /// Adds `member` to `sequence` (see `Sequence`); false, with a warning, when it cannot be.
        bool AddMember(const Sequence& sequence, uint32_t memberIndex, detail::SequencePlacement placement, float position);
        /// Index of the slot behind an active handle, or the none value.
        uint32_t IndexOf(const Tween& tween);

        /// Ends a tween; see `Tween::Kill`.
        void Finish(uint32_t index, bool complete);
        /// Timeline length of a tween or sequence (a sequence is laid out for it). [Units: s]
        float DurationOf(uint32_t index);

        int KillTarget(const void* target, bool complete);
        int KillAll(bool complete);
        bool IsTweening(const void* target);
        int ActiveCount();
        /// Slots the pool holds (grows in chunks, never shrinks).
        size_t PoolCapacity() const;

        /// Advances every running tween by one frame; called in the tween stage.
        void Update();

    private:
        detail::TweenSlot& Slot(uint32_t index);
        detail::TweenSlotExtra& Extra(uint32_t index);
        uint32_t Allocate();
        void Release(uint32_t index);
        bool Step(uint32_t index, float position);
        void MarkDone(detail::TweenSlot& slot);
        void Begin(uint32_t index);
        void Apply(detail::TweenSlot& slot, float t);
        float Layout(uint32_t index);
        int FinishMatching(uint32_t index, const void* target, bool complete);
        bool AnyMatching(uint32_t index, const void* target);
        int CountActive(uint32_t index);

    public:
        /// Slots per pool chunk.
        static constexpr uint32_t c_ChunkSize = 256;

    private:
        /// Slots by index; the hot halves of a chunk lie side by side.
        struct Chunk
        {
            detail::TweenSlot Hot[c_ChunkSize];
            detail::TweenSlotExtra Cold[c_ChunkSize];
        };

        std::vector<std::unique_ptr<Chunk>> m_chunks;
        std::vector<uint32_t> m_free;
        std::vector<uint32_t> m_active;
        bool m_activeDirty = false;
        int m_stageCallback = 0;
    };
}
