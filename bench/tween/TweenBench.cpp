// Steady-state costs of the tween runner: a frame with 10,000 running float tweens, and starting
// tweens and sequences once the pool is warm. Every allocation of the program is counted, so each
// benchmark reports its allocations per iteration (the goal is zero).

#include "engine/scene/Engine.h"
#include "engine/tween/TweenRunner.h"
#include "engine/tween/Tweens.h"

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
    /// Counts the allocations made between construction and `Report`.
    class AllocationMeter
    {
    public:
        AllocationMeter() : m_start(spellsling::testkit::AllocationCounter::Total()) {}
        void Report(benchmark::State& state) const
        {
            const double n = static_cast<double>(spellsling::testkit::AllocationCounter::Total() - m_start);
            state.counters["allocs_per_iter"] = benchmark::Counter(n / static_cast<double>(state.iterations()));
        }

    private:
        long m_start;
    };

    constexpr float c_Frame = 1.0f / 60.0f;

    // A frame of the whole engine with nothing in it, to read the tween figures against.
    void BM_EmptyFrame(benchmark::State& state)
    {
        engine::Engine engine;
        engine.Tick(c_Frame);
        for (auto _ : state)
            engine.Tick(c_Frame);
    }
    BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

    void BM_FrameWithRunningFloatTweens(benchmark::State& state)
    {
        engine::Engine engine;
        const int count = static_cast<int>(state.range(0));
        std::vector<float> values(static_cast<size_t>(count), 0.0f);
        for (float& v : values)
        {
            float* p = &v;
            // Long enough never to finish while measured.
            engine::Tweens::To([p] { return *p; }, [p](float x) { *p = x; }, 1.0f, 1.0e6f);
        }
        engine.Tick(c_Frame);
        AllocationMeter meter;
        for (auto _ : state)
            engine.Tick(c_Frame);
        meter.Report(state);
        benchmark::DoNotOptimize(values.data());
        state.counters["tweens"] = engine::Tweens::ActiveCount();
    }
    BENCHMARK(BM_FrameWithRunningFloatTweens)->Arg(10000)->Unit(benchmark::kMicrosecond);

    // The tween stage alone, without the rest of the frame.
    void BM_TweenStageWithRunningFloatTweens(benchmark::State& state)
    {
        engine::Engine engine;
        const int count = static_cast<int>(state.range(0));
        std::vector<float> values(static_cast<size_t>(count), 0.0f);
        for (float& v : values)
        {
            float* p = &v;
            engine::Tweens::To([p] { return *p; }, [p](float x) { *p = x; }, 1.0f, 1.0e6f).SetEase(engine::Ease::InOutCubic);
        }
        engine.Tick(c_Frame);
        engine::TweenRunner& runner = engine.GetSystem<engine::TweenRunner>();
        for (auto _ : state)
            runner.Update();
        benchmark::DoNotOptimize(values.data());
    }
    BENCHMARK(BM_TweenStageWithRunningFloatTweens)->Arg(10000)->Unit(benchmark::kMicrosecond);

    void BM_StartAndKillTweenOnceWarm(benchmark::State& state)
    {
        engine::Engine engine;
        float value = 0.0f;
        float* p = &value;
        // Warm: the pool and the runner's lists at their working size.
        for (int i = 0; i < 512; ++i)
            engine::Tweens::To([p] { return *p; }, [p](float x) { *p = x; }, 1.0f, 0.1f);
        engine.RunFrames(30);
        AllocationMeter meter;
        for (auto _ : state)
        {
            engine::Tween t = engine::Tweens::To([p] { return *p; }, [p](float x) { *p = x; }, 1.0f, 0.25f)
                                  .SetEase(engine::Ease::OutCubic)
                                  .SetTarget(p)
                                  .OnComplete([p] { *p = 0.0f; });
            t.Kill();
            // The runner recycles killed slots in its pass; keep it from growing unbounded.
            if ((state.iterations() & 255) == 0)
                engine.GetSystem<engine::TweenRunner>().Update();
        }
        meter.Report(state);
    }
    BENCHMARK(BM_StartAndKillTweenOnceWarm)->Unit(benchmark::kNanosecond);

    void BM_StartSequenceOnceWarm(benchmark::State& state)
    {
        engine::Engine engine;
        float y = 0.0f;
        float alpha = 1.0f;
        float* py = &y;
        float* pa = &alpha;
        int completions = 0;
        auto start = [&] {
            engine::Sequence s = engine::Tweens::CreateSequence();
            s.Append(engine::Tweens::To([py] { return *py; }, [py](float v) { *py = v; }, 1.0f, 1.0f))
                .Join(engine::Tweens::To([pa] { return *pa; }, [pa](float v) { *pa = v; }, 0.0f, 0.8f)
                          .SetDelay(0.2f)
                          .SetEase(engine::Ease::InCubic))
                .AppendCallback([&completions] { ++completions; });
            return s;
        };
        for (int i = 0; i < 256; ++i)
            start();
        engine.RunFrames(70);
        AllocationMeter meter;
        int made = 0;
        for (auto _ : state)
        {
            start();
            // Run the frames in batches, as the game would, so sequences end and slots return.
            if (++made == 64)
            {
                state.PauseTiming();
                engine.RunFrames(61);
                made = 0;
                state.ResumeTiming();
            }
        }
        meter.Report(state);
        benchmark::DoNotOptimize(completions);
    }
    BENCHMARK(BM_StartSequenceOnceWarm)->Unit(benchmark::kNanosecond);
}

BENCHMARK_MAIN();
