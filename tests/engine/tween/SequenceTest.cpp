/*
 * Builds sequences out of tweens, callbacks and intervals, advances a headless engine in frames of
 * 0.125 s and compares the float properties and the callback log with the timeline worked out by
 * hand. The frame length is exact in binary and the fixture's tweens are linear unless a test
 * changes that, so the values can be predicted exactly. The later tests cover killing, completing,
 * nesting and the reuse of slots.
 */
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/tween/Tweens.h"

#include <gtest/gtest.h>

#include <string>

using engine::Ease;
using engine::Sequence;
using engine::Tween;
using engine::Tweens;

namespace
{
    /// A headless engine with three float properties and a record of callbacks.
    class SequenceTest : public ::testing::Test
    {
    protected:
        // The tween keeps a reference to `value`, which must therefore live as long as the tween
        // may run.
        Tween To(float& value, float end, float duration)
        {
            return Tweens::To([&value] { return value; }, [&value](float v) { value = v; }, end, duration)
                .SetEase(Ease::Linear);
        }
        // Rounds to whole frames, so 0.75 s is 6 frames; steps should be multiples of 0.125 s to
        // cover the time they name.
        void Advance(float seconds) { m_engine.RunFrames(static_cast<int>(seconds / 0.125f + 0.5f), 0.125f); }

        engine::Engine m_engine;
        float m_a = 0.0f;
        float m_b = 0.0f;
        float m_c = 0.0f;
        std::string m_log;
    };
}

TEST_F(SequenceTest, JoinedTweenRunsWithThePreviousOneAndAppendedOneAfter)
{
    Sequence s = Tweens::CreateSequence();
    // On the timeline the first tween spans 0 to 1 s, the joined one 0 to 0.5 s and the last 1 to
    // 2 s.
    s.Append(To(m_a, 1.0f, 1.0f)).Join(To(m_b, 1.0f, 0.5f)).Append(To(m_c, 1.0f, 1.0f));
    s.OnComplete([this] { m_log += "done"; });
    EXPECT_FLOAT_EQ(s.Duration(), 2.0f);
    Advance(0.25f);
    EXPECT_FLOAT_EQ(m_a, 0.25f);
    EXPECT_FLOAT_EQ(m_b, 0.5f);
    EXPECT_FLOAT_EQ(m_c, 0.0f);
    Advance(0.75f);
    EXPECT_FLOAT_EQ(m_a, 1.0f);
    EXPECT_FLOAT_EQ(m_b, 1.0f);
    EXPECT_FLOAT_EQ(m_c, 0.0f);
    Advance(0.5f);
    EXPECT_FLOAT_EQ(m_c, 0.5f);
    EXPECT_TRUE(m_log.empty());
    Advance(0.5f);
    EXPECT_FLOAT_EQ(m_c, 1.0f);
    EXPECT_EQ(m_log, "done");
    EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, JoinedMemberWithADelayStartsLateAndEndsWithTheRise)
{
    // The floating text: a 1 s rise and a fade that waits 0.2 s and lasts 0.8 s.
    Sequence s = Tweens::CreateSequence();
    // The delay counts toward the member's length: 0.25 + 0.75 ends at 1 s, so the sequence is no
    // longer than the rise.
    s.Append(To(m_a, 1.0f, 1.0f)).Join(To(m_b, 1.0f, 0.75f).SetDelay(0.25f).SetEase(Ease::InCubic));
    EXPECT_FLOAT_EQ(s.Duration(), 1.0f);
    Advance(0.25f);
    EXPECT_FLOAT_EQ(m_b, 0.0f);
    Advance(0.375f);
    // At 0.625 s the fade has run 0.375 of its 0.75 s, and one half cubed is 0.125.
    EXPECT_FLOAT_EQ(m_b, 0.125f);
    Advance(0.375f);
    EXPECT_FLOAT_EQ(m_a, 1.0f);
    EXPECT_FLOAT_EQ(m_b, 1.0f);
    EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, CallbacksAndIntervalsRunInTimelineOrder)
{
    Sequence s = Tweens::CreateSequence();
    // The tween spans 0 to 0.5 s and the interval 0.5 to 1 s, which puts "b" at 1 s. The inserted
    // "i" sits at 0.25 s and, though added last, neither lengthens the sequence nor waits for its
    // turn.
    s.AppendCallback([this] { m_log += "a"; })
        .Append(To(m_a, 1.0f, 0.5f).OnStart([this] { m_log += "<"; }).OnComplete([this] { m_log += ">"; }))
        .AppendInterval(0.5f)
        .AppendCallback([this] { m_log += "b"; })
        .InsertCallback(0.25f, [this] { m_log += "i"; });
    EXPECT_FLOAT_EQ(s.Duration(), 1.0f);
    m_engine.RunFrames(1, 0.125f);
    EXPECT_EQ(m_log, "a<");
    Advance(0.375f);
    // These frames pass 0.25 s and reach 0.5 s, so the inserted callback comes before the tween's
    // completion.
    EXPECT_EQ(m_log, "a<i>");
    Advance(0.25f);
    EXPECT_EQ(m_log, "a<i>");
    Advance(0.25f);
    EXPECT_EQ(m_log, "a<i>b");
}

TEST_F(SequenceTest, MemberReadsItsStartValueWhenTheSequenceReachesIt)
{
    Sequence s = Tweens::CreateSequence();
    s.Append(To(m_a, 1.0f, 0.5f)).Append(To(m_b, 2.0f, 0.5f));
    Advance(0.25f);
    // Changed at 0.25 s, before the second tween begins at 0.5 s. At 0.75 s it is halfway from 1
    // to 2; a start value read at creation would give 1 instead of 1.5.
    m_b = 1.0f;
    Advance(0.5f);
    EXPECT_FLOAT_EQ(m_b, 1.5f);
}

TEST_F(SequenceTest, KillingTheSequenceStopsItsMembersWhereTheyAre)
{
    int completions = 0;
    Tween member = To(m_a, 1.0f, 1.0f).OnComplete([&] { ++completions; });
    Sequence s = Tweens::CreateSequence();
    // Member and sequence add to the same counter, so a completion from either would show.
    s.Append(member).OnComplete([&] { ++completions; });
    Advance(0.5f);
    s.Kill();
    EXPECT_FALSE(member.IsActive());
    Advance(1.0f);
    EXPECT_FLOAT_EQ(m_a, 0.5f);
    EXPECT_EQ(completions, 0);
}

TEST_F(SequenceTest, CompletingTheSequenceRunsTheRestOfItsTimelineAtOnce)
{
    Sequence s = Tweens::CreateSequence();
    s.Append(To(m_a, 1.0f, 1.0f)).AppendCallback([this] { m_log += "cb"; }).Append(To(m_b, 3.0f, 1.0f));
    s.OnComplete([this] { m_log += "|done"; });
    Advance(0.25f);
    // At 0.25 s everything is still ahead: the rest of the first tween, the callback, the whole
    // second tween and then the sequence's own completion, in that order.
    s.Complete();
    EXPECT_FLOAT_EQ(m_a, 1.0f);
    EXPECT_FLOAT_EQ(m_b, 3.0f);
    EXPECT_EQ(m_log, "cb|done");
}

TEST_F(SequenceTest, RealTimeSequencePlaysAtTimeScaleZero)
{
    Sequence s = Tweens::CreateSequence();
    // SetUpdate(true) is set on the sequence and not on its member, which must follow the
    // sequence's clock.
    s.Append(To(m_a, 1.0f, 0.5f)).SetUpdate(true);
    engine::Time::SetTimeScale(0.0f);
    Advance(0.25f);
    EXPECT_FLOAT_EQ(m_a, 0.5f);
}

TEST_F(SequenceTest, KillingATargetReachesMembersInsideASequence)
{
    Sequence s = Tweens::CreateSequence();
    s.Append(To(m_a, 1.0f, 1.0f).SetTarget(&m_a)).Join(To(m_b, 1.0f, 1.0f));
    Advance(0.25f);
    EXPECT_TRUE(Tweens::IsTweening(&m_a));
    // One tween has this target. The sequence goes on without it, so the joined tween still
    // reaches 0.5 while m_a stays at 0.25.
    EXPECT_EQ(Tweens::Kill(&m_a), 1);
    Advance(0.25f);
    EXPECT_FLOAT_EQ(m_a, 0.25f);
    EXPECT_FLOAT_EQ(m_b, 0.5f);
}

TEST_F(SequenceTest, SequenceLinkedToADestroyedObjectEndsQuietly)
{
    engine::GameObject* go = m_engine.GetScene().CreateGameObject("text");
    int completions = 0;
    Sequence s = Tweens::CreateSequence();
    s.Append(Tweens::MoveY(go->GetTransform(), 3.0f, 1.0f)).SetLink(*go).OnComplete([&] { ++completions; });
    Advance(0.25f);
    // The link, not a call to Kill, has to end the sequence here, and its completion callback must
    // not run.
    engine::Destroy(go);
    Advance(1.0f);
    EXPECT_FALSE(s.IsActive());
    EXPECT_EQ(completions, 0);
}

TEST_F(SequenceTest, TweenAlreadyInASequenceCannotJoinAnother)
{
    Tween t = To(m_a, 1.0f, 1.0f);
    Sequence first = Tweens::CreateSequence();
    first.Append(t);
    Sequence second = Tweens::CreateSequence();
    // The refused tween adds nothing, so the second sequence stays empty with duration 0 and the
    // first keeps its member.
    second.Append(t);
    EXPECT_FLOAT_EQ(first.Duration(), 1.0f);
    EXPECT_FLOAT_EQ(second.Duration(), 0.0f);
}

TEST_F(SequenceTest, NestedSequencePlaysInsideItsParent)
{
    Sequence inner = Tweens::CreateSequence();
    inner.Append(To(m_b, 1.0f, 0.5f)).Append(To(m_c, 1.0f, 0.5f));
    Sequence outer = Tweens::CreateSequence();
    outer.Append(To(m_a, 1.0f, 0.5f)).Append(inner);
    EXPECT_FLOAT_EQ(outer.Duration(), 1.5f);
    // The inner sequence starts at 0.5 s, so it is 0.75 s in: its first tween is done and its
    // second is halfway.
    Advance(1.25f);
    EXPECT_FLOAT_EQ(m_a, 1.0f);
    EXPECT_FLOAT_EQ(m_b, 1.0f);
    EXPECT_FLOAT_EQ(m_c, 0.5f);
}

TEST_F(SequenceTest, SequenceKilledBeforeItsMembersLeftTheRunningListFreesEachSlotOnce)
{
    // The member joins after the sequence took its slot, so it comes later in the running list;
    // the kill lands before the next pass has taken it off that list.
    Sequence killed = Tweens::CreateSequence();
    killed.Append(To(m_a, 1.0f, 1.0f));
    killed.Kill(false);
    m_engine.RunFrames(2, 0.125f);
    EXPECT_EQ(Tweens::ActiveCount(), 0);

    // Sequences made afterwards each get a slot of their own, take their members and play them.
    float values[4] = {};
    Sequence sequences[4];
    for (int i = 0; i < 4; ++i)
    {
        // Were a slot freed twice, two of these sequences could be handed the same one; the
        // separate durations, values and active states would show it.
        sequences[i] = Tweens::CreateSequence();
        sequences[i].Append(To(values[i], 1.0f, 1.0f));
        EXPECT_FLOAT_EQ(sequences[i].Duration(), 1.0f) << "sequence " << i;
    }
    // Four sequences and their four members each count as active.
    EXPECT_EQ(Tweens::ActiveCount(), 8);
    Advance(0.5f);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(sequences[i].IsActive()) << "sequence " << i;
        EXPECT_FLOAT_EQ(values[i], 0.5f) << "sequence " << i;
    }
    // The killed sequence's member never moved its value, not even during the frames run for the
    // later sequences.
    EXPECT_FLOAT_EQ(m_a, 0.0f);
}
