/*
 * Drives tweens and sequences from a pool of slots once per frame. Creation takes a free slot and
 * lists its index in m_active; Update advances the listed tweens that are not paused, done or
 * inside a sequence, and Step starts them, writes their values and ends them. A sequence steps its
 * own members, which hang below it as a linked list. Ending a tween only marks it done; its slot
 * is released at the end of Update, so callbacks may create or kill tweens while slots are in use.
 * Handles match a slot by generation, which changes whenever the slot is reused.
 */
#include "engine/tween/TweenRunner.h"

#include "engine/log/Log.h"
#include "engine/scene/Object.h"
#include "engine/time/Time.h"
#include "engine/tween/detail/EaseCurves.h"

#include <algorithm>
#include <cmath>

namespace engine
{
    using detail::c_NoSlot;
    using detail::SequencePlacement;
    using detail::TweenKind;
    using detail::TweenSlot;
    using detail::TweenSlotExtra;

    namespace
    {
        constexpr uint32_t c_ChunkShift = 8;

        // Frame times add up in floats: a tween within this of its end (or of its delay) has
        // reached it, so a 1 s tween ends on the 60th frame of 1/60 s. [Units: s]
        constexpr float c_TimeEpsilon = 1e-5f;

        TweenRunner* s_runner = nullptr;
        // Generations are unique across runners, so a handle kept from an earlier engine never
        // matches a slot of a later one.
        uint32_t s_nextGeneration = 1;

        uint32_t NextGeneration()
        {
            uint32_t g = s_nextGeneration++;
            // Skips 0 when the counter wraps, because 0 marks a free slot and a default handle.
            if (s_nextGeneration == 0)
                s_nextGeneration = 1;
            return g;
        }

        int Components(TweenValueKind kind)
        {
            switch (kind)
            {
            case TweenValueKind::Float: return 1;
            case TweenValueKind::Vector2: return 2;
            case TweenValueKind::Vector3: return 3;
            default: return 4;
            }
        }

        // Link is set along with Linked, so the flag must be tested before the pointer is
        // followed.
        bool LinkDead(const TweenSlot& s, const TweenSlotExtra& x) { return s.Linked && !x.Link->Alive; }
    }

    TweenRunner::TweenRunner()
    {
        s_runner = this;
        m_stageCallback = Engine::Get().AddStageCallback(FrameStage::Tweens, 0, [this] { Update(); });
    }

    TweenRunner::~TweenRunner()
    {
        // The stage callback captures this, so it must be removed if the engine outlives the
        // runner.
        if (Engine::Exists())
            Engine::Get().RemoveStageCallback(m_stageCallback);
        if (s_runner == this)
            s_runner = nullptr;
    }

    TweenRunner* TweenRunner::Current()
    {
        if (s_runner)
            return s_runner;
        if (!Engine::Exists())
            return nullptr;
        return &Engine::Get().GetSystem<TweenRunner>();
    }

    // Unlike Current it does not turn to the engine, so it gives null until a runner has been
    // constructed.
    TweenRunner* TweenRunner::Existing() { return s_runner; }

    // ---- Pool ------------------------------------------------------------------------------

    static_assert(TweenRunner::c_ChunkSize == (1u << c_ChunkShift));

    // The high bits pick the chunk and the low 8 bits the place in it: index 300 is slot 44 of
    // chunk 1. Chunks are held by pointer, so a slot keeps its address when the pool grows, which
    // Step relies on while callbacks create tweens.
    TweenSlot& TweenRunner::Slot(uint32_t index) { return m_chunks[index >> c_ChunkShift]->Hot[index & (c_ChunkSize - 1)]; }

    TweenSlotExtra& TweenRunner::Extra(uint32_t index)
    {
        return m_chunks[index >> c_ChunkShift]->Cold[index & (c_ChunkSize - 1)];
    }

    size_t TweenRunner::PoolCapacity() const { return m_chunks.size() * c_ChunkSize; }

    uint32_t TweenRunner::Allocate()
    {
        if (m_free.empty())
        {
            const uint32_t base = static_cast<uint32_t>(m_chunks.size()) * c_ChunkSize;
            m_chunks.push_back(std::make_unique<Chunk>());
            // Both lists get room for the whole pool here, so releasing slots and listing tweens
            // does not reallocate them until the next chunk is added.
            m_free.reserve(m_chunks.size() * c_ChunkSize);
            m_active.reserve(m_chunks.size() * c_ChunkSize);
            // Lowest index handed out first.
            for (uint32_t i = c_ChunkSize; i-- > 0;)
                m_free.push_back(base + i);
        }
        const uint32_t index = m_free.back();
        m_free.pop_back();
        Extra(index).Generation = NextGeneration();
        return index;
    }

    // Frees a slot together with its members. It must not be called while a step still refers to
    // the slot, so Update calls it after its pass.
    void TweenRunner::Release(uint32_t index)
    {
        TweenSlot& s = Slot(index);
        TweenSlotExtra& x = Extra(index);
        for (uint32_t c = x.FirstChild; c != c_NoSlot;)
        {
            // Read before the recursive call, which resets the member's NextSibling.
            const uint32_t next = Extra(c).NextSibling;
            Release(c);
            c = next;
        }
        // Reset in place: the slot's memory stays in the pool for the next tween.
        s.Position = s.Delay = s.Duration = 0.0f;
        for (int i = 0; i < 4; ++i)
            s.Start[i] = s.End[i] = 0.0f;
        x.Generation = 0;
        s.Kind = TweenKind::Free;
        s.Curve = c_DefaultEase;
        s.RealTime = false;
        s.Snapping = false;
        s.Relative = false;
        s.Paused = false;
        s.Started = false;
        s.Done = false;
        s.Linked = false;
        s.InSequence = false;
        s.Set.Reset();
        x.Parent = x.FirstChild = x.LastChild = x.NextSibling = c_NoSlot;
        x.Placement = SequencePlacement::Append;
        x.InsertAt = 0.0f;
        x.Target = nullptr;
        x.Link.reset();
        x.Get.Reset();
        x.OnStart.Reset();
        x.OnComplete.Reset();
        m_free.push_back(index);
    }

    TweenSlot* TweenRunner::Resolve(const Tween& tween)
    {
        // The chunk test keeps a handle from an earlier, larger pool from indexing past m_chunks.
        if (tween.m_generation == 0 || (tween.m_index >> c_ChunkShift) >= m_chunks.size())
            return nullptr;
        return Extra(tween.m_index).Generation == tween.m_generation ? &Slot(tween.m_index) : nullptr;
    }

    TweenSlot* TweenRunner::ResolveActive(const Tween& tween)
    {
        TweenSlot* s = Resolve(tween);
        return (s && !s->Done) ? s : nullptr;
    }

    uint32_t TweenRunner::IndexOf(const Tween& tween) { return ResolveActive(tween) ? tween.m_index : c_NoSlot; }

    // ---- Creation --------------------------------------------------------------------------

    Tween TweenRunner::CreateValue(TweenValueKind kind, TweenGetter getter,
                                   TweenSetter setter, const float* end, float duration)
    {
        const uint32_t index = Allocate();
        TweenSlot& s = Slot(index);
        s.Kind = TweenKind::Value;
        s.ValueKind = kind;
        s.Duration = std::max(0.0f, duration);
        // Copies four floats whatever the kind, so the caller must pass an array of four even for
        // a single float.
        std::copy(end, end + 4, s.End);
        Extra(index).Get = std::move(getter);
        s.Set = std::move(setter);
        m_active.push_back(index);
        return Tween(index, Extra(index).Generation);
    }

    Tween TweenRunner::CreateJump(TweenGetter getter, TweenSetter setter,
                                  const float* end, float height, int jumps, float duration)
    {
        Tween t = CreateValue(TweenValueKind::Vector3, std::move(getter), std::move(setter), end, duration);
        TweenSlot& s = Slot(t.m_index);
        s.Kind = TweenKind::Jump;
        // A jump needs three components for its path, so the fourth float of each array is free:
        // End holds the height and Start the number of hops, at least 1. The getter therefore must
        // not write a fourth value.
        s.End[3] = height;
        s.Start[3] = static_cast<float>(std::max(1, jumps));
        return t;
    }

    // Serves timed calls and intervals of sequences: it writes no value, and a timed call is a
    // zero-length tween whose completion callback is the call.
    Tween TweenRunner::CreateEmpty(float duration, TweenCallback onComplete)
    {
        const uint32_t index = Allocate();
        TweenSlot& s = Slot(index);
        s.Kind = TweenKind::Empty;
        s.Duration = std::max(0.0f, duration);
        Extra(index).OnComplete = std::move(onComplete);
        m_active.push_back(index);
        return Tween(index, Extra(index).Generation);
    }

    Sequence TweenRunner::CreateSequence()
    {
        const uint32_t index = Allocate();
        TweenSlot& s = Slot(index);
        s.Kind = TweenKind::Sequence;
        // A sequence keeps its members' timing unless asked otherwise.
        s.Curve = Ease::Linear;
        m_active.push_back(index);
        return Sequence(index, Extra(index).Generation);
    }

    bool TweenRunner::AddMember(const Sequence& sequence, uint32_t memberIndex, SequencePlacement placement, float position)
    {
        TweenSlot* seq = ResolveActive(sequence);
        if (!seq || seq->Kind != TweenKind::Sequence)
            return false;
        if (seq->Started)
        {
            Log::Warning("[Tweens] a sequence takes no members once it plays");
            return false;
        }
        TweenSlot& member = Slot(memberIndex);
        TweenSlotExtra& memberExtra = Extra(memberIndex);
        // Position is already above 0 while a tween waits out its delay, so this also catches one
        // that has not started.
        if (member.InSequence || member.Started || member.Position > 0.0f)
        {
            Log::Warning("[Tweens] a tween already playing or in a sequence cannot join another sequence");
            return false;
        }
        // Walks from the sequence up through its parents, so that adding an ancestor, or the
        // sequence itself, is refused before it could close a loop in the tree.
        for (uint32_t a = sequence.m_index; a != c_NoSlot; a = Extra(a).Parent)
        {
            if (a == memberIndex)
            {
                Log::Warning("[Tweens] a sequence cannot contain itself");
                return false;
            }
        }
        member.InSequence = true;
        // The member is still listed in m_active; Update skips it by its InSequence flag and drops
        // it from the list in its next sweep.
        m_activeDirty = true;
        memberExtra.Parent = sequence.m_index;
        memberExtra.Placement = placement;
        memberExtra.InsertAt = std::max(0.0f, position);
        memberExtra.NextSibling = c_NoSlot;
        TweenSlotExtra& seqExtra = Extra(sequence.m_index);
        if (seqExtra.LastChild == c_NoSlot)
            seqExtra.FirstChild = memberIndex;
        else
            Extra(seqExtra.LastChild).NextSibling = memberIndex;
        seqExtra.LastChild = memberIndex;
        return true;
    }

    // ---- Timeline --------------------------------------------------------------------------

    float TweenRunner::Layout(uint32_t index)
    {
        // Walks the members in the order they were added, tracking the end of the timeline and the
        // start of the last placed tween. Append A of 1 s, Join B of 0.5 s, a 0.2 s interval and
        // Append C give A, B and C the starts 0, 0 and 1.2.
        TweenSlot& s = Slot(index);
        if (s.Kind != TweenKind::Sequence || s.Started)
            return s.Duration;
        float end = 0.0f;
        float lastStart = 0.0f;
        for (uint32_t c = Extra(index).FirstChild; c != c_NoSlot; c = Extra(c).NextSibling)
        {
            TweenSlotExtra& m = Extra(c);
            const float span = Layout(c);
            float start = 0.0f;
            switch (m.Placement)
            {
            case SequencePlacement::Append: start = end; break;
            case SequencePlacement::Join: start = lastStart; break;
            case SequencePlacement::Insert: start = m.InsertAt; break;
            case SequencePlacement::Interval:
                m.InsertAt = end;
                end += span;
                continue;
            }
            // The worked-out time replaces the placement, so laying out again, as DurationOf does
            // before the start, gives the same start.
            m.Placement = SequencePlacement::Insert;
            m.InsertAt = start;
            lastStart = start;
            end = std::max(end, start + Slot(c).Delay + span);
        }
        s.Duration = end;
        return end;
    }

    float TweenRunner::DurationOf(uint32_t index) { return Layout(index); }

    void TweenRunner::Begin(uint32_t index)
    {
        TweenSlot& s = Slot(index);
        s.Started = true;
        if (s.Kind != TweenKind::Value && s.Kind != TweenKind::Jump)
            return;
        Extra(index).Get(s.Start);
        const int n = Components(s.ValueKind);
        if (s.ValueKind == TweenValueKind::Quaternion)
        {
            if (s.Relative)
            {
                // With the offset on the right, the added rotation applies in the start value's
                // own axes.
                const Quaternion q = TweenValueTraits<Quaternion>::Load(s.Start) * TweenValueTraits<Quaternion>::Load(s.End);
                TweenValueTraits<Quaternion>::Store(q, s.End);
            }
            // The shortest way round: q and -q are the same rotation.
            float dot = 0.0f;
            for (int i = 0; i < 4; ++i)
                dot += s.Start[i] * s.End[i];
            if (dot < 0.0f)
            {
                for (float& v : s.End)
                    v = -v;
            }
        }
        else if (s.Relative)
        {
            // n is 3 for a jump, so its height in End[3] is not shifted by the hop count in
            // Start[3].
            for (int i = 0; i < n; ++i)
                s.End[i] += s.Start[i];
        }
    }

    void TweenRunner::Apply(TweenSlot& s, float t)
    {
        if (s.Kind != TweenKind::Value && s.Kind != TweenKind::Jump)
            return;
        // The time is clamped, but the eased result may leave [0, 1] for the back and elastic
        // curves, and the value then overshoots.
        const float e = detail::EaseUnclamped(s.Curve, t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t));
        float out[4];
        if (s.ValueKind == TweenValueKind::Quaternion)
        {
            const Quaternion a = TweenValueTraits<Quaternion>::Load(s.Start);
            const Quaternion b = TweenValueTraits<Quaternion>::Load(s.End);
            Quaternion q = t >= 1.0f ? b : glm::normalize(glm::slerp(a, b, e));
            TweenValueTraits<Quaternion>::Store(q, out);
        }
        else
        {
            const int n = Components(s.ValueKind);
            // At the end the exact end value is written, free of interpolation rounding, whatever
            // the curve.
            for (int i = 0; i < n; ++i)
                out[i] = t >= 1.0f ? s.End[i] : s.Start[i] + (s.End[i] - s.Start[i]) * e;
            if (s.Kind == TweenKind::Jump && t < 1.0f)
            {
                // Each hop is a parabola over its share of the time, at its peak halfway.
                const float phase = t * s.Start[3];
                // The phase comes from the plain time and not the eased one, so hops take equal
                // time. With 2 hops at t = 0.25 the phase is 0.5 and the full height is added; at
                // t = 0.5 the phase is 1 and nothing is.
                const float f = phase - std::floor(phase);
                out[1] += s.End[3] * 4.0f * f * (1.0f - f);
            }
            if (s.Snapping)
            {
                for (int i = 0; i < n; ++i)
                    out[i] = std::round(out[i]);
            }
        }
        s.Set(out);
    }

    // Moves one tween to an absolute position, counted with its delay, and returns true once it
    // has ended. Update calls it for listed tweens, a sequence for its members, and Finish to jump
    // to the end. The order matters: link check, delay, start, value, done mark, completion
    // callback.
    bool TweenRunner::Step(uint32_t index, float position)
    {
        TweenSlot& s = Slot(index);
        TweenSlotExtra& x = Extra(index);
        if (s.Done)
            return true;
        if (LinkDead(s, x))
        {
            Finish(index, false);
            return true;
        }
        s.Position = position;
        if (!s.Started)
        {
            if (position < s.Delay - c_TimeEpsilon)
                return false;
            // Must run before Begin, since a started sequence is no longer laid out.
            Layout(index);
            Begin(index);
            if (x.OnStart)
            {
                x.OnStart();
                // The callback may have killed or completed this tween.
                if (s.Done)
                    return true;
            }
        }
        const float local = std::clamp(s.Position - s.Delay, 0.0f, s.Duration);
        const bool finished = s.Position - s.Delay >= s.Duration - c_TimeEpsilon;
        if (s.Kind == TweenKind::Sequence)
        {
            // The ease bends the whole timeline: 2 s into a 4 s sequence with InQuad gives 0.25 *
            // 4 = 1 s, and the members are stepped by that time.
            const float timeline = s.Duration > 0.0f ? EaseValue(s.Curve, local / s.Duration) * s.Duration : 0.0f;
            for (uint32_t c = x.FirstChild; c != c_NoSlot; c = Extra(c).NextSibling)
            {
                const TweenSlot& m = Slot(c);
                const TweenSlotExtra& mx = Extra(c);
                if (m.Done || mx.Placement == SequencePlacement::Interval)
                    continue;
                // At the end the remaining members are pushed to at least their own end, so
                // rounding or a long frame leaves none unfinished.
                if (finished)
                    Step(c, std::max(timeline - mx.InsertAt, m.Delay + m.Duration));
                else if (timeline >= mx.InsertAt - c_TimeEpsilon)
                    Step(c, timeline - mx.InsertAt);
                // A member's callback may have ended the whole sequence.
                if (s.Done)
                    return true;
            }
        }
        else
        {
            const float t = finished ? 1.0f : (s.Duration > 0.0f ? local / s.Duration : 1.0f);
            Apply(s, t);
        }
        if (!finished)
            return false;
        // Marked before the callback, so a Kill(true) from inside it returns at once and cannot
        // run it again.
        MarkDone(s);
        if (x.OnComplete)
            x.OnComplete();
        return true;
    }

    void TweenRunner::MarkDone(TweenSlot& s)
    {
        s.Done = true;
        m_activeDirty = true;
    }

    void TweenRunner::Finish(uint32_t index, bool complete)
    {
        TweenSlot& s = Slot(index);
        if (s.Done)
            return;
        // A tween whose linked object is gone ends quietly even when completion was asked for.
        if (!complete || LinkDead(s, Extra(index)))
        {
            MarkDone(s);
            for (uint32_t c = Extra(index).FirstChild; c != c_NoSlot; c = Extra(c).NextSibling)
                Finish(c, false);
            return;
        }
        // Completing runs the rest of the timeline at once, callbacks included.
        Step(index, std::max(s.Position, s.Delay + Layout(index)));
    }

    // ---- Frame -----------------------------------------------------------------------------

    void TweenRunner::Update()
    {
        const float gameDelta = Time::DeltaTime();
        const float realDelta = Time::UnscaledDeltaTime();
        // Tweens made by callbacks during this pass wait for the next frame.
        const size_t count = m_active.size();
        for (size_t i = 0; i < count; ++i)
        {
            const uint32_t index = m_active[i];
            TweenSlot& s = Slot(index);
            // A member moves with its sequence alone; stepping it here too would advance it twice
            // in a frame.
            if (s.Done || s.Paused || s.InSequence)
                continue;
            const float position = s.Position + (s.RealTime ? realDelta : gameDelta);
            // A plain value tween in mid-flight only writes its next value; starts, ends, links and
            // sequences take the full step.
            if (s.Kind == TweenKind::Value && s.Started && !s.Linked && position - s.Delay < s.Duration - c_TimeEpsilon)
            {
                s.Position = position;
                // Duration is above 0 here, as a zero-length tween ends in the step that starts
                // it.
                const float t = std::max(0.0f, position - s.Delay) / s.Duration;
                if (s.ValueKind == TweenValueKind::Float && !s.Snapping)
                {
                    // Most tweens are single floats (alphas, fills, fields of view): done here.
                    const float v = s.Start[0] + (s.End[0] - s.Start[0]) * detail::EaseUnclamped(s.Curve, t);
                    // The setter gets the address of a single float here, so a Float setter must
                    // not read further.
                    s.Set(&v);
                }
                else
                    Apply(s, t);
                continue;
            }
            Step(index, position);
        }
        // The list only changes when a tween ended or joined a sequence since the last pass.
        if (!m_activeDirty)
            return;
        m_activeDirty = false;
        // Members leave the list before anything is released: releasing a sequence resets its
        // members too, and a member met later in the list would then look like a running tween of
        // its own, stay listed in a free slot and be freed a second time.
        size_t kept = 0;
        for (size_t i = 0; i < m_active.size(); ++i)
        {
            const uint32_t index = m_active[i];
            if (!Slot(index).InSequence) // else driven by its sequence now
                m_active[kept++] = index;
        }
        m_active.resize(kept);
        kept = 0;
        for (size_t i = 0; i < m_active.size(); ++i)
        {
            const uint32_t index = m_active[i];
            if (Slot(index).Done)
                Release(index);
            else
                m_active[kept++] = index;
        }
        m_active.resize(kept);
    }

    // ---- Queries by target -----------------------------------------------------------------

    int TweenRunner::FinishMatching(uint32_t index, const void* target, bool complete)
    {
        if (Slot(index).Done)
            return 0;
        // A null target matches everything, which KillAll uses. A match on a sequence ends it
        // whole and counts as 1; without one the search goes on into its members, and ending a
        // member leaves the sequence running.
        if (target == nullptr || Extra(index).Target == target)
        {
            Finish(index, complete);
            return 1;
        }
        int n = 0;
        for (uint32_t c = Extra(index).FirstChild; c != c_NoSlot; c = Extra(c).NextSibling)
            n += FinishMatching(c, target, complete);
        return n;
    }

    bool TweenRunner::AnyMatching(uint32_t index, const void* target)
    {
        if (Slot(index).Done)
            return false;
        if (Extra(index).Target == target)
            return true;
        for (uint32_t c = Extra(index).FirstChild; c != c_NoSlot; c = Extra(c).NextSibling)
        {
            if (AnyMatching(c, target))
                return true;
        }
        return false;
    }

    // Counts the tween and its unfinished members, intervals and timed calls included: a sequence
    // of two tweens gives 3.
    int TweenRunner::CountActive(uint32_t index)
    {
        if (Slot(index).Done)
            return 0;
        int n = 1;
        for (uint32_t c = Extra(index).FirstChild; c != c_NoSlot; c = Extra(c).NextSibling)
            n += CountActive(c);
        return n;
    }

    int TweenRunner::KillTarget(const void* target, bool complete)
    {
        // Null would match everything in FinishMatching, so it is stopped here.
        if (!target)
            return 0;
        int n = 0;
        // Tweens that completion callbacks start meanwhile are left alone.
        const size_t count = m_active.size();
        for (size_t i = 0; i < count; ++i)
        {
            // Members are reached through their sequence, so listed ones are skipped to avoid
            // visiting them twice.
            if (!Slot(m_active[i]).InSequence)
                n += FinishMatching(m_active[i], target, complete);
        }
        return n;
    }

    int TweenRunner::KillAll(bool complete)
    {
        int n = 0;
        const size_t count = m_active.size();
        for (size_t i = 0; i < count; ++i)
        {
            if (!Slot(m_active[i]).InSequence)
                n += FinishMatching(m_active[i], nullptr, complete);
        }
        return n;
    }

    bool TweenRunner::IsTweening(const void* target)
    {
        // Tweens without a target hold null, so a null key would match them.
        if (!target)
            return false;
        for (uint32_t index : m_active)
        {
            if (!Slot(index).InSequence && AnyMatching(index, target))
                return true;
        }
        return false;
    }

    int TweenRunner::ActiveCount()
    {
        int n = 0;
        for (uint32_t index : m_active)
        {
            // Until the next sweep a new member is listed beside its sequence and would be counted
            // twice.
            if (!Slot(index).InSequence)
                n += CountActive(index);
        }
        return n;
    }
}
