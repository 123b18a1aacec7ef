/*
 * Drives tweens through a headless engine and checks the values their setters receive, frame by
 * frame. Most tests start a tween on the fixture's float or on a transform, step the engine by a
 * known time, then compare the value, the handle's state and the callback counts with figures
 * worked out by hand. The rest cover how a tween ends: by completing, by a kill through its handle
 * or target, with its object, or with its engine. Steps of an eighth of a second keep the sums
 * exact in binary.
 */
#include "engine/math/Math.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/tween/TweenRunner.h"
#include "engine/tween/Tweens.h"

#include <gtest/gtest.h>

using engine::Ease;
using engine::Tween;
using engine::Tweens;
using engine::Vector3;

namespace
{
    /// A headless engine and a float property to tween.
    class TweenTest : public ::testing::Test
    {
    protected:
        // The getter and setter capture the fixture, so the tween reads its start from m_value and
        // writes back to it. A test may therefore change m_value in between and see what the tween
        // makes of that.
        Tween FloatTo(float end, float duration)
        {
            return Tweens::To([this] { return m_value; }, [this](float v) { m_value = v; }, end, duration);
        }

        engine::Engine m_engine;
        float m_value = 0.0f;
    };

    /// Ticks the engine in frames of `step` seconds until `seconds` have passed (exactly, for
    /// steps that are powers of two).
    void Advance(engine::Engine& engine, float seconds, float step = 0.125f)
    {
        // The cast truncates, so adding 0.5 rounds to the nearest frame count: 0.625 / 0.125 gives
        // 5.5, which becomes 5 frames.
        engine.RunFrames(static_cast<int>(seconds / step + 0.5f), step);
    }
}

TEST_F(TweenTest, DefaultEaseIsOutQuad)
{
    FloatTo(1.0f, 1.0f);
    Advance(m_engine, 0.5f);
    // Out-quad at half time is 1 - (1 - 0.5)² = 0.75, whereas a linear tween would give 0.5.
    EXPECT_NEAR(m_value, 0.75f, 1e-5f);
}

TEST_F(TweenTest, FloatTweenEndsExactlyOnItsEndValueAndCompletesOnce)
{
    int completions = 0;
    Tween t = FloatTo(3.0f, 1.0f).OnComplete([&] { ++completions; });
    // A default frame is a sixtieth of a second, so 59 frames stop just short of the one-second
    // duration and the next one completes it.
    m_engine.RunFrames(59);
    EXPECT_TRUE(t.IsActive());
    EXPECT_EQ(completions, 0);
    m_engine.RunFrames(1);
    EXPECT_FLOAT_EQ(m_value, 3.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(t.IsActive());
    m_engine.RunFrames(10);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, DelayHoldsTheValueAndReadsTheStartValueWhenItEnds)
{
    int starts = 0;
    Tween t = FloatTo(10.0f, 1.0f).SetEase(Ease::Linear).SetDelay(0.5f).OnStart([&] { ++starts; });
    Advance(m_engine, 0.25f);
    EXPECT_FLOAT_EQ(m_value, 0.0f);
    EXPECT_FALSE(t.IsPlaying());
    // Changed during the delay: the tween starts from here.
    m_value = 6.0f;
    // This step uses up the delay exactly. The tween starts with no time of its own elapsed, so
    // the value stays at 6 although OnStart has run.
    Advance(m_engine, 0.25f);
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(t.IsPlaying());
    EXPECT_FLOAT_EQ(m_value, 6.0f);
    Advance(m_engine, 0.5f);
    // Half of the way from 6 to 10. Had the start been read when the tween was created, this would
    // be 5.
    EXPECT_FLOAT_EQ(m_value, 8.0f);
    Advance(m_engine, 0.5f);
    EXPECT_FLOAT_EQ(m_value, 10.0f);
    EXPECT_EQ(starts, 1);
}

namespace
{
    // Waits a quarter of a second on each clock, one routine per clock, and raises a flag when
    // each wait ends. Both routines begin in Start, so they run side by side under the same time
    // scale.
    class RealTimeRoutineProbe : public engine::Behaviour
    {
    public:
        bool RealWaitOver = false;
        bool GameWaitOver = false;

        void Start() override
        {
            StartRoutine("Real", WaitReal());
            StartRoutine("Game", WaitGame());
        }

    private:
        engine::Routine WaitReal()
        {
            co_await engine::WaitRealSeconds{0.25f};
            RealWaitOver = true;
        }
        engine::Routine WaitGame()
        {
            co_await engine::WaitSeconds{0.25f};
            GameWaitOver = true;
        }
    };
}

TEST_F(TweenTest, RealTimeTweenAndRoutineGoOnAtTimeScaleZeroWhileGameTimeOnesStand)
{
    auto* probe = m_engine.GetScene().CreateGameObject("probe")->AddComponent<RealTimeRoutineProbe>();
    float gameValue = 0.0f;
    Tweens::To([&] { return gameValue; }, [&](float v) { gameValue = v; }, 1.0f, 1.0f).SetEase(Ease::Linear);
    // SetUpdate(true) puts this tween on real time; the one above keeps the default, game time.
    FloatTo(1.0f, 1.0f).SetEase(Ease::Linear).SetUpdate(true);
    engine::Time::SetTimeScale(0.0f);
    Advance(m_engine, 0.5f);
    EXPECT_FLOAT_EQ(gameValue, 0.0f);
    EXPECT_NEAR(m_value, 0.5f, 1e-5f);
    EXPECT_FALSE(probe->GameWaitOver);
    EXPECT_TRUE(probe->RealWaitOver);
    // Half a second has passed on the real clock and none on the game clock. The next half second
    // finishes the real-time tween but brings the other only to 0.5.
    engine::Time::SetTimeScale(1.0f);
    Advance(m_engine, 0.5f);
    EXPECT_NEAR(gameValue, 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(m_value, 1.0f);
    EXPECT_TRUE(probe->GameWaitOver);
}

TEST_F(TweenTest, KillWithoutCompletingLeavesTheValueWhereItIs)
{
    int completions = 0;
    Tween t = FloatTo(1.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
    Advance(m_engine, 0.25f);
    t.Kill();
    EXPECT_FALSE(t.IsActive());
    Advance(m_engine, 1.0f);
    EXPECT_FLOAT_EQ(m_value, 0.25f);
    EXPECT_EQ(completions, 0);
}

TEST_F(TweenTest, KillWithCompletionJumpsToTheEndAndCallsBack)
{
    int completions = 0;
    Tween t = FloatTo(4.0f, 1.0f).SetDelay(2.0f).OnComplete([&] { ++completions; });
    Advance(m_engine, 0.25f);
    // The kill comes 0.25 seconds into a delay of 2, before the tween has started, and must still
    // write the end value and run the callback.
    t.Kill(true);
    EXPECT_FLOAT_EQ(m_value, 4.0f);
    EXPECT_EQ(completions, 1);
    // The handle is already dead, so completing through it must not run the callback a second
    // time.
    t.Complete();
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, KillingATargetEndsOnlyThatTargetsTweens)
{
    int a = 0, b = 0;
    float other = 0.0f;
    // A target is only an address to group tweens by; a and b are never read or written. Two
    // tweens share one target here, so the kill has to return 2.
    FloatTo(1.0f, 1.0f).SetTarget(&a);
    FloatTo(1.0f, 1.0f).SetTarget(&a);
    Tween kept = Tweens::To([&] { return other; }, [&](float v) { other = v; }, 1.0f, 1.0f).SetTarget(&b);
    EXPECT_TRUE(Tweens::IsTweening(&a));
    EXPECT_EQ(Tweens::Kill(&a), 2);
    EXPECT_FALSE(Tweens::IsTweening(&a));
    EXPECT_TRUE(Tweens::IsTweening(&b));
    Advance(m_engine, 1.0f);
    // Both tweens on this value were killed before any frame ran, so it never left zero.
    EXPECT_FLOAT_EQ(m_value, 0.0f);
    EXPECT_FLOAT_EQ(other, 1.0f);
    EXPECT_FALSE(kept.IsActive());
}

TEST_F(TweenTest, KillThenRestartOnTheSameTargetStartsFromTheCurrentValue)
{
    // A toggle clicked while it animates: stop where it is, then head for the new state.
    FloatTo(1.0f, 1.0f).SetEase(Ease::Linear).SetTarget(this);
    Advance(m_engine, 0.5f);
    Tweens::Kill(this);
    // The second tween starts from 0.5, where the first was stopped, and covers half the distance
    // to 0 in half its duration, which gives 0.25.
    FloatTo(0.0f, 1.0f).SetEase(Ease::Linear).SetTarget(this);
    Advance(m_engine, 0.5f);
    EXPECT_FLOAT_EQ(m_value, 0.25f);
    EXPECT_TRUE(Tweens::IsTweening(this));
}

TEST_F(TweenTest, StaleHandleDoesNotReachTheTweenThatReusedItsSlot)
{
    // One step is enough to finish this tween, so its slot is free again before the second tween
    // is made.
    Tween first = FloatTo(1.0f, 0.125f);
    Advance(m_engine, 0.25f);
    ASSERT_FALSE(first.IsActive());
    float other = 0.0f;
    Tween second = Tweens::To([&] { return other; }, [&](float v) { other = v; }, 1.0f, 1.0f);
    // Both calls go through the dead handle. They must do nothing, even though its old slot may
    // now hold the second tween.
    first.Kill();
    first.SetEase(Ease::InBack);
    EXPECT_TRUE(second.IsActive());
    EXPECT_NE(first, second);
    Advance(m_engine, 1.0f);
    EXPECT_FLOAT_EQ(other, 1.0f);
}

TEST(Tween, HandleFromAnEarlierEngineDoesNotReachTheNextOnesTween)
{
    // Declared outside the block so that the handle outlives the engine that made its tween.
    Tween old;
    {
        engine::Engine first;
        float v = 0.0f;
        old = Tweens::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 5.0f);
        ASSERT_TRUE(old.IsActive());
    }
    EXPECT_FALSE(old.IsActive());
    engine::Engine second;
    float w = 0.0f;
    Tween fresh = Tweens::To([&] { return w; }, [&](float x) { w = x; }, 1.0f, 5.0f);
    // Same pool slot, different generation.
    EXPECT_EQ(old.Id() & 0xffffffffu, fresh.Id() & 0xffffffffu);
    EXPECT_FALSE(old.IsActive());
    old.Kill();
    EXPECT_TRUE(fresh.IsActive());
}

TEST_F(TweenTest, RotationTurnsTheShortestWay)
{
    engine::GameObject* go = m_engine.GetScene().CreateGameObject("hand");
    engine::Transform& t = go->GetTransform();
    // From 170 to -170 degrees is 20 degrees through 180, but 340 if the angles were interpolated
    // as plain numbers. That path would pass through 0 at half time.
    t.SetLocalRotation(engine::math::Euler(0.0f, 170.0f, 0.0f));
    Tweens::LocalRotate(t, Vector3(0.0f, -170.0f, 0.0f), 1.0f).SetEase(Ease::Linear);
    Advance(m_engine, 0.5f);
    // Halfway the short way round is 180 degrees, 10 degrees from either end.
    EXPECT_NEAR(engine::math::Angle(t.GetLocalRotation(), engine::math::Euler(0.0f, 180.0f, 0.0f)), 0.0f, 0.05f);
    Advance(m_engine, 0.5f);
    EXPECT_NEAR(engine::math::Angle(t.GetLocalRotation(), engine::math::Euler(0.0f, -170.0f, 0.0f)), 0.0f, 0.05f);
}

TEST_F(TweenTest, ColourAndVectorTweensInterpolateEveryComponent)
{
    engine::Color c(1.0f, 0.0f, 0.0f, 1.0f);
    Tweens::To([&] { return c; }, [&](engine::Color v) { c = v; }, engine::Color(0.0f, 1.0f, 0.5f, 0.0f), 1.0f)
        .SetEase(Ease::Linear);
    engine::GameObject* go = m_engine.GetScene().CreateGameObject("box");
    // The scale starts at one on each axis, so halfway it is (2, 3, 1). The third component has
    // equal ends and must not move.
    Tweens::Scale(go->GetTransform(), Vector3(3.0f, 5.0f, 1.0f), 1.0f).SetEase(Ease::Linear);
    Advance(m_engine, 0.5f);
    EXPECT_FLOAT_EQ(c.r, 0.5f);
    EXPECT_FLOAT_EQ(c.g, 0.5f);
    EXPECT_FLOAT_EQ(c.b, 0.25f);
    EXPECT_FLOAT_EQ(c.a, 0.5f);
    const Vector3 s = go->GetTransform().GetLocalScale();
    EXPECT_FLOAT_EQ(s.x, 2.0f);
    EXPECT_FLOAT_EQ(s.y, 3.0f);
    EXPECT_FLOAT_EQ(s.z, 1.0f);
}

TEST_F(TweenTest, RelativeEndIsAnOffsetAndSnappingRoundsToWholeUnits)
{
    m_value = 2.0f;
    // Relative makes the end 2 + 3 = 5 rather than 3.
    FloatTo(3.0f, 1.0f).SetEase(Ease::Linear).SetRelative();
    float snapped = 0.0f;
    Tweens::To([&] { return snapped; }, [&](float v) { snapped = v; }, 10.0f, 1.0f).SetEase(Ease::Linear).SetSnapping(true);
    Advance(m_engine, 0.375f);
    EXPECT_FLOAT_EQ(m_value, 2.0f + 3.0f * 0.375f);
    // The unrounded value is 10 × 0.375 = 3.75, which snaps to 4.
    EXPECT_FLOAT_EQ(snapped, 4.0f);
    Advance(m_engine, 0.625f);
    EXPECT_FLOAT_EQ(m_value, 5.0f);
}

TEST_F(TweenTest, JumpPeaksAtItsHeightHalfwayThroughEachHop)
{
    engine::GameObject* go = m_engine.GetScene().CreateGameObject("player");
    go->GetTransform().SetPosition(Vector3(0.0f, 1.0f, 0.0f));
    int landed = 0;
    Tweens::Jump(go->GetTransform(), Vector3(4.0f, 1.0f, 8.0f), 5.0f, 1, 1.0f).OnComplete([&] { ++landed; });
    Advance(m_engine, 0.25f);
    // The height follows a parabola in plain time: 4 × 0.25 × 0.75 = 0.75 of the peak, added to
    // the ground level of 1. The ease does not affect it.
    EXPECT_NEAR(go->GetTransform().GetPosition().y, 1.0f + 5.0f * 0.75f, 1e-4f);
    Advance(m_engine, 0.25f);
    const Vector3 peak = go->GetTransform().GetPosition();
    EXPECT_NEAR(peak.y, 6.0f, 1e-4f);
    // The default ease shapes the travel: three quarters of the way at half time.
    EXPECT_NEAR(peak.x, 3.0f, 1e-4f);
    EXPECT_NEAR(peak.z, 6.0f, 1e-4f);
    Advance(m_engine, 0.5f);
    const Vector3 end = go->GetTransform().GetPosition();
    EXPECT_FLOAT_EQ(end.x, 4.0f);
    EXPECT_FLOAT_EQ(end.y, 1.0f);
    EXPECT_FLOAT_EQ(end.z, 8.0f);
    EXPECT_EQ(landed, 1);
}

TEST_F(TweenTest, JumpWithTwoHopsTouchesDownBetweenThem)
{
    engine::GameObject* go = m_engine.GetScene().CreateGameObject("player");
    Tweens::Jump(go->GetTransform(), Vector3(0.0f, 2.0f, 0.0f), 3.0f, 2, 1.0f).SetEase(Ease::Linear);
    Advance(m_engine, 0.25f);
    // Each hop takes half a second, so this is the top of the first one. The ground line rises
    // from 0 to 2 over the whole jump and is at 0.5 here, with the hop height of 3 on top.
    EXPECT_NEAR(go->GetTransform().GetPosition().y, 0.5f + 3.0f, 1e-4f);
    Advance(m_engine, 0.25f);
    EXPECT_NEAR(go->GetTransform().GetPosition().y, 1.0f, 1e-4f);
    Advance(m_engine, 0.25f);
    EXPECT_NEAR(go->GetTransform().GetPosition().y, 1.5f + 3.0f, 1e-4f);
}

TEST_F(TweenTest, TweenOfADestroyedObjectEndsQuietly)
{
    engine::GameObject* go = m_engine.GetScene().CreateGameObject("label");
    int completions = 0;
    // A transform tween ends with its object without being told to. The float tween below knows of
    // no object, so SetLink has to tie it to one.
    Tween move = Tweens::MoveY(go->GetTransform(), 5.0f, 1.0f).OnComplete([&] { ++completions; });
    engine::GameObject* other = m_engine.GetScene().CreateGameObject("group");
    Tween linked = FloatTo(1.0f, 1.0f).SetLink(*other).OnComplete([&] { ++completions; });
    Advance(m_engine, 0.25f);
    // Kept because the float is partway through its ease; once the object is gone it must not move
    // from here.
    const float valueAtDestroy = m_value;
    engine::Destroy(go);
    engine::DestroyImmediate(other);
    Advance(m_engine, 1.0f);
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(linked.IsActive());
    EXPECT_EQ(completions, 0);
    EXPECT_FLOAT_EQ(m_value, valueAtDestroy);
    // Completing it now must not touch the destroyed transform either.
    move.Complete();
    EXPECT_EQ(completions, 0);
}

TEST_F(TweenTest, PausedTweenStandsUntilPlayed)
{
    Tween t = FloatTo(1.0f, 1.0f).SetEase(Ease::Linear);
    Advance(m_engine, 0.25f);
    t.Pause();
    Advance(m_engine, 0.5f);
    EXPECT_FLOAT_EQ(m_value, 0.25f);
    t.Play();
    Advance(m_engine, 0.25f);
    EXPECT_FLOAT_EQ(m_value, 0.5f);
}

TEST_F(TweenTest, DelayedCallRunsOnceAfterItsDelayInGameTime)
{
    int calls = 0;
    Tweens::DelayedCall(0.5f, [&] { ++calls; });
    engine::Time::SetTimeScale(0.0f);
    // A full second passes on the real clock, twice the delay, and must not count towards it.
    Advance(m_engine, 1.0f);
    EXPECT_EQ(calls, 0);
    engine::Time::SetTimeScale(1.0f);
    Advance(m_engine, 0.375f);
    EXPECT_EQ(calls, 0);
    Advance(m_engine, 0.125f);
    EXPECT_EQ(calls, 1);
    Advance(m_engine, 1.0f);
    EXPECT_EQ(calls, 1);
}

TEST_F(TweenTest, CompletionCallbackMayStartAndKillTweens)
{
    // The new tween begins on the next frame; killing it and the finished one from inside the
    // callback must leave the runner consistent.
    Tween chained;
    FloatTo(1.0f, 0.125f).SetTarget(this).OnComplete([&] {
        // The finishing tween carries the same target, so this kill also meets the tween whose
        // callback is running.
        Tweens::Kill(this);
        chained = FloatTo(0.0f, 0.25f).SetEase(Ease::Linear).SetTarget(this);
    });
    Advance(m_engine, 0.125f);
    // Still 1: the chained tween was made during this frame's update and has not moved the value
    // yet.
    EXPECT_FLOAT_EQ(m_value, 1.0f);
    EXPECT_TRUE(chained.IsActive());
    Advance(m_engine, 0.125f);
    EXPECT_FLOAT_EQ(m_value, 0.5f);
    Advance(m_engine, 0.125f);
    EXPECT_FLOAT_EQ(m_value, 0.0f);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, TweenMadeInUpdateAdvancesInTheSameFrame)
{
    // The duration is four default frames. A tween made before the frame's update moves in that
    // same frame, so one frame gives a quarter, not zero.
    FloatTo(1.0f, 4.0f / 60.0f).SetEase(Ease::Linear);
    m_engine.RunFrames(1);
    EXPECT_NEAR(m_value, 0.25f, 1e-5f);
    m_engine.RunFrames(3);
    EXPECT_FLOAT_EQ(m_value, 1.0f);
}
