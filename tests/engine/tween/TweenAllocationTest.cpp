#include "engine/scene/Engine.h"
#include "engine/tween/Tweens.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Every allocation of this test program passes through here while counting is on.
namespace
{
    std::atomic<bool> s_counting{false};
    std::atomic<long> s_allocations{0};

    void* Allocate(std::size_t size)
    {
        if (s_counting.load(std::memory_order_relaxed))
            s_allocations.fetch_add(1, std::memory_order_relaxed);
        if (void* p = std::malloc(size ? size : 1))
            return p;
        throw std::bad_alloc();
    }
}

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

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

    s_allocations = 0;
    s_counting = true;
    for (int round = 0; round < 5; ++round)
    {
        StartBurst(labels, 64, completions);
        engine::Tweens::Kill(&labels[0]);
        engine.RunFrames(30);
    }
    s_counting = false;

    EXPECT_EQ(s_allocations.load(), 0);
    EXPECT_EQ(completions, 64 * 6);
}
