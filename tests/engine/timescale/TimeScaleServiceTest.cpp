/*
 * Requests slow motion, runs a headless engine frame by frame and reads the static Time scale to
 * see when normal speed returns. A frame is 1/60 s of real time, so a request of 0.2 s spans 12
 * frames, and several tests look one frame before the end as well as at it. The last test runs
 * without the fixture, and so without its engine.
 */
#include "engine/scene/Engine.h"
#include "engine/time/Time.h"
#include "engine/timescale/TimeScaleService.h"

#include <gtest/gtest.h>

using engine::Time;
using engine::TimeScaleService;

namespace
{
    /// A headless engine at 60 frames a second of real time.
    class TimeScaleServiceTest : public ::testing::Test
    {
    protected:
        void Frames(int n) { m_engine.RunFrames(n); }

        engine::Engine m_engine;
    };
}

TEST_F(TimeScaleServiceTest, AppliesTheScaleAtOnceAndRestoresNormalSpeedAfterItsRealTime)
{
    // The request comes after some frames, so its time must count from the request and not from
    // the engine's start.
    Frames(3);
    TimeScaleService::Request(0.1f, 0.2f);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 0.1f);
    const double gameStart = Time::GameTime();
    Frames(11);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 0.1f);
    // Game time moves at a tenth of real time: 11 frames give about 0.018 s.
    EXPECT_NEAR(Time::GameTime() - gameStart, 11.0 / 60.0 * 0.1, 1e-5);
    Frames(1);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_FALSE(m_engine.GetSystem<TimeScaleService>().IsActive());
}

TEST_F(TimeScaleServiceTest, DurationIsRealTimeEvenAtScaleZero)
{
    TimeScaleService::Request(0.0f, 0.5f);
    Frames(29);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 0.0f);
    Frames(1);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1.0f);
}

TEST_F(TimeScaleServiceTest, LaterRequestTakesItsScaleButDoesNotCutALongerOneShort)
{
    TimeScaleService::Request(0.1f, 1.0f);
    Frames(30);
    // After 30 frames the first request has 0.5 s left, more than the 0.2 s asked for here, so the
    // new scale lasts 30 more frames.
    TimeScaleService::Request(0.5f, 0.2f);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 0.5f);
    Frames(29);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 0.5f);
    Frames(1);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1.0f);
}

TEST_F(TimeScaleServiceTest, LaterRequestThatEndsLaterExtendsTheSlowMotion)
{
    TimeScaleService::Request(0.1f, 0.2f);
    Frames(6);
    // Made 0.1 s in, this moves the end from 0.2 s to 0.6 s; 29 frames later one frame remains.
    TimeScaleService::Request(0.1f, 0.5f);
    Frames(29);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 0.1f);
    EXPECT_NEAR(m_engine.GetSystem<TimeScaleService>().RemainingRealTime(), 1.0f / 60.0f, 1e-4f);
    Frames(1);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1.0f);
}

TEST_F(TimeScaleServiceTest, ScaleSetByOthersMeanwhileIsLeftAlone)
{
    // The settings view pauses the game during a slow motion: the pause must hold.
    TimeScaleService::Request(0.1f, 0.2f);
    Frames(3);
    Time::SetTimeScale(0.0f);
    // Goes well past the 12 frames of the request, so its expiry has had the chance to overwrite
    // the pause.
    Frames(20);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 0.0f);
    EXPECT_FALSE(m_engine.GetSystem<TimeScaleService>().IsActive());
}

TEST_F(TimeScaleServiceTest, CancelRestoresNormalSpeedAtOnce)
{
    TimeScaleService::Request(0.1f, 1.0f);
    m_engine.GetSystem<TimeScaleService>().Cancel();
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_FLOAT_EQ(m_engine.GetSystem<TimeScaleService>().RemainingRealTime(), 0.0f);
}

TEST(TimeScaleServiceWithoutEngine, RequestDoesNothing)
{
    // Time is static, so the reset keeps a scale left by another test from deciding the result.
    Time::Reset();
    TimeScaleService::Request(0.1f, 1.0f);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1.0f);
}
