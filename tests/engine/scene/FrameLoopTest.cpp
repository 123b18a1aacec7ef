/*
 * Checks the frame loop without a window: how many fixed steps a run of frames holds, how the game
 * and real clocks advance, and in what order stage callbacks run. Frames are a sixtieth of a
 * second long, so 60 of them make one second.
 */
#include "support/SceneTest.h"

#include <tuple>

using scenetest::LifecycleProbe;

namespace
{
    class FixedSteps : public scenetest::SceneTest, public ::testing::WithParamInterface<std::tuple<float, int>>
    {
    };
}

TEST_P(FixedSteps, OneSecondOfFramesHoldsFixedStepsOfTwoHundredthsScaledByTheTimeScale)
{
    auto [timeScale, expected] = GetParam();
    LifecycleProbe* probe = GetScene().CreateGameObject("P")->AddComponent<LifecycleProbe>();
    Frame(); // Start runs first; count from here
    const int before = probe->FixedUpdates;
    engine::Time::SetTimeScale(timeScale);

    m_engine.RunFrames(60);

    // One second at scale 1 holds 1 / 0.02 = 50 steps, and at 0.5 it holds 25. The scale changes
    // the number of steps, while their length stays 0.02.
    EXPECT_EQ(probe->FixedUpdates - before, expected);
    EXPECT_FLOAT_EQ(engine::Time::FixedDeltaTime(), 0.02f);
}

INSTANTIATE_TEST_SUITE_P(TimeScales, FixedSteps,
                         ::testing::Values(std::make_tuple(1.0f, 50), std::make_tuple(0.5f, 25),
                                           std::make_tuple(0.0f, 0), std::make_tuple(2.0f, 100)));

namespace
{
    class FrameLoop : public scenetest::SceneTest
    {
    };
}

TEST_F(FrameLoop, HeadlessFramesAdvanceBothClocksBySixtiethsAndTimeScaleOnlyTheGameClock)
{
    m_engine.RunFrames(60);
    EXPECT_NEAR(engine::Time::GameTime(), 1.0, 1e-5);
    EXPECT_NEAR(engine::Time::RealTime(), 1.0, 1e-5);
    EXPECT_EQ(engine::Time::FrameCount(), 60);

    // From here the game clock must stand at 1.0 while the real clock goes on to 2.0.
    engine::Time::SetTimeScale(0.0f);
    m_engine.RunFrames(60);
    EXPECT_NEAR(engine::Time::GameTime(), 1.0, 1e-5);
    EXPECT_NEAR(engine::Time::RealTime(), 2.0, 1e-5);
    EXPECT_FLOAT_EQ(engine::Time::DeltaTime(), 0.0f);
    EXPECT_FLOAT_EQ(engine::Time::UnscaledDeltaTime(), 1.0f / 60.0f);
}

TEST_F(FrameLoop, StageCallbacksRunByOrderWithinTheirStage)
{
    std::string order;
    m_engine.AddStageCallback(engine::FrameStage::Render, 5, [&] { order += "render5 "; });
    m_engine.AddStageCallback(engine::FrameStage::Render, 1, [&] { order += "render1 "; });
    int removed = m_engine.AddStageCallback(engine::FrameStage::Tweens, 0, [&] { order += "removed "; });
    m_engine.AddStageCallback(engine::FrameStage::Tweens, 0, [&] { order += "tweens "; });
    // Another callback shares this stage and order, and it must survive the removal.
    m_engine.RemoveStageCallback(removed);

    Frame();

    EXPECT_EQ(order, "tweens render1 render5 ");
}
