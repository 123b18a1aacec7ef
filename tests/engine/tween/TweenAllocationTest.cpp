/*
 * Checks that starting, killing and running tweens takes nothing from the heap once the engine is
 * warm. The same burst runs once uncounted, then five times between the counter's start and stop,
 * so it passes only if finished tweens leave storage that later ones reuse.
 */
#include "engine/scene/Engine.h"
#include "engine/tween/Tweens.h"

#include "testkit/AllocationCounter.h"

#include <gtest/gtest.h>



namespace
{
    struct Label
    {
        float Alpha = 1.0f;
        float Y = 0.0f;
    };

    void StartBurst(Label* labels, int count, int& completions)
    {
        for (int i = 0; i < count; ++i)
        {
            Label* l = &labels[i];
            engine::Sequence s = engine::Tweens::CreateSequence();
            // The joined fade lasts 0.05 + 0.2 = 0.25 seconds, as long as the move, so the
            // callback is due at 0.25.
            s.Append(engine::Tweens::To([l] { return l->Y; }, [l](float v) { l->Y = v; }, 1.0f, 0.25f))
                .Join(engine::Tweens::To([l] { return l->Alpha; }, [l](float v) { l->Alpha = v; }, 0.0f, 0.2f)
                          .SetDelay(0.05f)
                          .SetEase(engine::Ease::InCubic))
                .AppendCallback([&completions] { ++completions; });
            engine::Tweens::To([l] { return l->Y; }, [l](float v) { l->Y = v; }, 2.0f, 0.1f).SetTarget(l).SetUpdate(true);
        }
    }
}

TEST(TweenAllocation, StartingAndRunningTweensOnceWarmAllocatesNothing)
{
    engine::Engine engine;
    Label labels[64];
    int completions = 0;
    // Warm up: the pool and the runner's lists reach their working size.
    StartBurst(labels, 64, completions);
    engine.RunFrames(30);
    ASSERT_EQ(engine::Tweens::ActiveCount(), 0);

    spellsling::testkit::AllocationCounter::Start();
    for (int round = 0; round < 5; ++round)
    {
        StartBurst(labels, 64, completions);
        // Ends the first label's targeted tween only; the sequences are given no target, so each
        // round still adds 64 completions.
        engine::Tweens::Kill(&labels[0]);
        engine.RunFrames(30);
    }
    const long allocations = spellsling::testkit::AllocationCounter::Stop();

    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(completions, 64 * 6);
}
