// The real game measured through the program itself.
//
// Heap allocations, frame by frame: the program's own `autoplay` plays whole
// levels headless through the real input paths (the menu's button, presses on the enemies, the
// success and failure screens), with the UI, the cameras, the particles, the transparent objects
// and the physics all running. Only the game's frame is counted, not the bot's own work between
// frames. The frame that assembles a level (the one that enters "menu") may allocate; every other
// frame should not. Set SPELLSLING_ALLOC_TRACE=1 to print the call stack of each allocation in
// those other frames.
//
// Navigation bakes: over 30 levels the bot wins, each level's ground (its zones, as assembled) is
// baked again right after the frame that assembled it, timed on its own.
//
// Shots: `spellsling shot --state game --size 1080x1920` from start to written file, and the PNG
// encoding of that very picture on its own (it needs offscreen GL, so run it under a display or
// xvfb-run).
//
// SPELLSLING_BENCH_CONTENT=DIR plays from another content folder (to compare two builds on the
// same levels).

#include "app/GameSession.h"
#include "app/Options.h"
#include "core/StateManager.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/LayerMask.h"
#include "engine/render/PixelBuffer.h"
#include "engine/scene/GameObject.h"
#include "gameplay/LevelManager.h"
#include "gameplay/Zone.h"
#include "engine/render/Png.h"

#include "AllocationCounter.h"
#include "AutoplayOptions.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>
#include <string>

#include <time.h>
#include <unistd.h>

namespace
{
    using spellsling::testkit::AllocationCounter;

    /// The options every run here starts from: headless, quiet, and the content folder asked for.
    spellsling::Options BaseOptions()
    {
        spellsling::Options options;
        options.Headless = true;
        options.LogLevel = "warning";
        if (const char* content = std::getenv("SPELLSLING_BENCH_CONTENT"))
            options.ContentDir = content;
        return options;
    }

    struct Tally
    {
        long Frames = 0;
        long Allocations = 0;
        long FramesAllocating = 0;
        long Most = 0;

        void Add(long n)
        {
            ++Frames;
            Allocations += n;
            FramesAllocating += n > 0 ? 1 : 0;
            Most = std::max(Most, n);
        }
    };

    double ThreadMs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return 1e3 * static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_nsec);
    }

    /// Bakes the assembled level's ground again; its wall-clock milliseconds (and in `cpuMs` the
    /// CPU milliseconds of this thread), or a negative number when there is no level or the bake
    /// fails. On a busy machine the CPU time is the steadier figure.
    double BakeAgain(double& cpuMs)
    {
        const LevelManager* levels = LevelManager::Instance();
        if (!levels)
            return -1.0;
        std::vector<engine::GameObject*> roots;
        for (const engine::Ref<Zone>& zone : levels->Zones())
            if (zone)
                roots.push_back(&zone->GetGameObject());
        // The level's own bake, begun on its threads as the level was assembled, is let finish
        // first, so that the bake timed here is the whole bake and nothing else.
        (void)engine::NavigationSystem::Get().FinishBake();
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadMs();
        const bool ok = engine::NavigationSystem::Get().BakeFromColliders(roots, engine::LayerMask::GetMask("Ground")).Ok;
        cpuMs = ThreadMs() - cpuStart;
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        return ok ? ms : -1.0;
    }

    void PlayLevels(benchmark::State& state, const char* policy, bool bakes = false)
    {
        const int levels = static_cast<int>(state.range(0));
        const std::filesystem::path dataDir
            = std::filesystem::temp_directory_path() / ("spellsling-alloc-bench-" + std::to_string(::getpid()));
        const bool trace = std::getenv("SPELLSLING_ALLOC_TRACE") != nullptr;
        Tally assembly;
        Tally play;
        std::map<std::string, Tally> byState;
        std::vector<double> bakeMs;
        std::vector<double> bakeCpuMs;
        int status = 0;
        for (auto _ : state)
        {
            std::filesystem::remove_all(dataDir);
            spellsling::GameSession session(spellsling::testkit::AutoplayOptions(levels, policy, dataDir));
            std::string before;
            session.SetFrameObserver([&](bool frameDone) {
                const auto* states = Vexa::Core::StateManager::Instance();
                const std::string& now = states ? states->CurrentState() : std::string();
                if (!frameDone)
                {
                    before = now;
                    AllocationCounter::SetTrace(trace && before == "game");
                    AllocationCounter::Start();
                    return;
                }
                const long n = AllocationCounter::Stop();
                AllocationCounter::SetTrace(false);
                if (now == "menu" && before != "menu")
                {
                    assembly.Add(n);
                    if (bakes)
                    {
                        double cpuMs = 0.0;
                        bakeMs.push_back(BakeAgain(cpuMs));
                        bakeCpuMs.push_back(cpuMs);
                    }
                    return;
                }
                play.Add(n);
                byState[before == now ? now : before + ">" + now].Add(n);
            });
            status = session.Run();
        }
        std::filesystem::remove_all(dataDir);
        if (status != 0)
            state.SkipWithError("autoplay did not finish every level");
        state.counters["frames"] = static_cast<double>(play.Frames + assembly.Frames);
        state.counters["allocs_per_frame"]
            = play.Frames ? static_cast<double>(play.Allocations) / static_cast<double>(play.Frames) : 0.0;
        state.counters["frames_allocating"] = static_cast<double>(play.FramesAllocating);
        state.counters["most_in_a_frame"] = static_cast<double>(play.Most);
        state.counters["assembly_frames"] = static_cast<double>(assembly.Frames);
        state.counters["allocs_per_assembly"] = assembly.Frames
            ? static_cast<double>(assembly.Allocations) / static_cast<double>(assembly.Frames)
            : 0.0;
        if (bakes && !bakeMs.empty())
        {
            std::sort(bakeMs.begin(), bakeMs.end());
            if (bakeMs.front() < 0.0)
                state.SkipWithError("a level's ground could not be baked again");
            state.counters["bakes"] = static_cast<double>(bakeMs.size());
            state.counters["bake_ms_median"] = bakeMs[bakeMs.size() / 2];
            state.counters["bake_ms_worst"] = bakeMs.back();
            std::sort(bakeCpuMs.begin(), bakeCpuMs.end());
            state.counters["bake_cpu_ms_median"] = bakeCpuMs[bakeCpuMs.size() / 2];
            state.counters["bake_cpu_ms_worst"] = bakeCpuMs.back();
        }
        for (const auto& [name, tally] : byState)
            if (tally.Allocations > 0)
                state.counters["allocs_in_" + name] = static_cast<double>(tally.Allocations);
    }

    int Shoot(const std::filesystem::path& out, const std::filesystem::path& dataDir)
    {
        spellsling::Options options = BaseOptions();
        options.Headless = false;
        options.Command = "shot";
        options.State = "game";
        options.Size = "1080x1920";
        options.Out = out.string();
        options.DataDir = dataDir.string();
        spellsling::GameSession session(options);
        return session.Run();
    }

    void BM_ShotAt1080x1920(benchmark::State& state)
    {
        const std::filesystem::path dir
            = std::filesystem::temp_directory_path() / ("spellsling-shot-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        for (auto _ : state)
        {
            if (Shoot(dir / "shot.png", dir / "data") != 0)
            {
                state.SkipWithError("the shot failed (is there a display for offscreen GL?)");
                break;
            }
        }
        std::filesystem::remove_all(dir);
    }
    BENCHMARK(BM_ShotAt1080x1920)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

    void BM_PngEncodeOfTheShot(benchmark::State& state)
    {
        const std::filesystem::path dir
            = std::filesystem::temp_directory_path() / ("spellsling-png-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        engine::PixelBuffer picture;
        std::string error;
        if (Shoot(dir / "shot.png", dir / "data") != 0 || !engine::Png::Read((dir / "shot.png").string(), picture, error))
        {
            std::filesystem::remove_all(dir);
            state.SkipWithError("the shot failed (is there a display for offscreen GL?)");
            return;
        }
        std::vector<uint8_t> bytes;
        for (auto _ : state)
        {
            if (!engine::Png::Encode(picture, bytes, error))
                state.SkipWithError(error.c_str());
        }
        state.counters["bytes"] = static_cast<double>(bytes.size());
        std::filesystem::remove_all(dir);
    }
    BENCHMARK(BM_PngEncodeOfTheShot)->Unit(benchmark::kMillisecond);

    void BM_GameFramesWinning(benchmark::State& state) { PlayLevels(state, "win"); }
    BENCHMARK(BM_GameFramesWinning)->Arg(6)->Iterations(1)->Unit(benchmark::kMillisecond);

    void BM_LevelBakes(benchmark::State& state) { PlayLevels(state, "win", true); }
    BENCHMARK(BM_LevelBakes)->Arg(31)->Iterations(1)->Unit(benchmark::kMillisecond);

    void BM_GameFramesLosing(benchmark::State& state) { PlayLevels(state, "lose"); }
    BENCHMARK(BM_GameFramesLosing)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
