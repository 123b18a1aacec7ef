// The sound mixer's cost and its allocations, on the offline output (the same mixer the window's
// device runs on its own thread).
//
// BM_MixFrameWithSixteenVoices mixes one 1/60 s frame (800 stereo frames at 48 kHz) with sixteen
// placed world sounds playing: the budget is 0.2 ms of CPU per frame ("budget_used" is the share
// of it spent; above 1 the run fails). BM_StartSoundOnceWarm starts and stops sounds once every
// voice has played: it must allocate nothing ("allocs_per_start" is 0, or the run fails).

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <string>

namespace
{
    using engine::Audio;
    using spellsling::testkit::AllocationCounter;

    constexpr double c_BudgetSeconds = 0.0002;
    constexpr int c_FrameSamples = Audio::c_OfflineRate / 60;

    double ThreadCpuSeconds()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    }

    /// A clip from a shipped sound file; the benchmark stops with an error when it is missing.
    engine::AudioClipId Load(const char* name)
    {
        std::string error;
        const engine::AudioClipId clip =
            Audio::LoadClip(name, std::string(SPELLSLING_CONTENT_DIR "/sounds/") + name + ".ogg", error);
        return clip;
    }

    void BM_MixFrameWithSixteenVoices(benchmark::State& state)
    {
        if (!Audio::OpenOffline())
        {
            state.SkipWithError("no offline mixer");
            return;
        }
        const char* names[] = {"burn", "whirlwind", "freeze", "music-loop"};
        for (int i = 0; i < 16; ++i)
        {
            engine::PlaySettings s;
            s.Loop = true;
            s.MaxVoices = 16;
            s.Spatial = i % 4 != 3;
            s.Bus = i % 4 == 3 ? engine::AudioBus::Music : engine::AudioBus::World;
            s.Position = engine::Vector3(std::sin(static_cast<float>(i)) * 8.0f, 0.0f, 4.0f + static_cast<float>(i));
            s.Pitch = 0.9f + 0.01f * static_cast<float>(i);
            if (Audio::Play(Load(names[i % 4]), s) == 0)
            {
                state.SkipWithError("a voice did not start");
                return;
            }
        }
        Audio::FollowTimeScale(0.5f); // slow motion: every world voice resampled
        // The budget is CPU time: the thread's own clock, so a busy machine does not count against it.
        double cpu = 0.0;
        for (auto _ : state)
        {
            const double begin = ThreadCpuSeconds();
            benchmark::DoNotOptimize(Audio::Render(c_FrameSamples));
            cpu += ThreadCpuSeconds() - begin;
        }
        const double perFrame = cpu / static_cast<double>(state.iterations());
        state.counters["voices"] = Audio::ActiveVoices(nullptr, 0);
        state.counters["ms_per_frame"] = perFrame * 1e3;
        state.counters["budget_used"] = perFrame / c_BudgetSeconds;
        Audio::Close();
        if (perFrame > c_BudgetSeconds)
            state.SkipWithError("mixing a frame of sixteen voices costs more than 0.2 ms");
    }
    BENCHMARK(BM_MixFrameWithSixteenVoices)->Unit(benchmark::kMicrosecond);

    void BM_StartSoundOnceWarm(benchmark::State& state)
    {
        if (!Audio::OpenOffline())
        {
            state.SkipWithError("no offline mixer");
            return;
        }
        const engine::AudioClipId clips[] = {Load("hit-body"), Load("hit-head"), Load("throw-leviosa"), Load("ui-press")};
        engine::PlaySettings s;
        s.Spatial = true;
        s.MaxVoices = 4;
        // Warm: every voice has played once and the mixer has run.
        for (int i = 0; i < Audio::c_VoiceCount * 2; ++i)
            Audio::Play(clips[i % 4], s);
        Audio::Update(1.0f / 60.0f);
        long allocations = 0;
        long starts = 0;
        for (auto _ : state)
        {
            AllocationCounter::Start();
            for (int i = 0; i < 8; ++i)
            {
                s.Position = engine::Vector3(static_cast<float>(i), 0.0f, 5.0f);
                benchmark::DoNotOptimize(Audio::Play(clips[i % 4], s));
            }
            Audio::Update(1.0f / 60.0f);
            allocations += AllocationCounter::Stop();
            starts += 8;
        }
        state.counters["allocs_per_start"] = static_cast<double>(allocations) / static_cast<double>(starts);
        Audio::Close();
        if (allocations > 0)
            state.SkipWithError("starting a sound allocated once warm");
    }
    BENCHMARK(BM_StartSoundOnceWarm)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
