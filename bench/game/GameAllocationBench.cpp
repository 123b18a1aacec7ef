// Heap allocations of the real game, frame by frame: the program's own `autoplay` plays whole
// levels headless through the real input paths (the menu's button, presses on the enemies, the
// success and failure screens), with the UI, the cameras, the particles, the transparent objects
// and the physics all running. Only the game's frame is counted, not the bot's own work between
// frames. The frame that assembles a level (the one that enters "menu") may allocate; every other
// frame should not. Set SPELLSLING_ALLOC_TRACE=1 to print the call stack of each allocation in
// those other frames.

#include "app/GameSession.h"
#include "app/Options.h"
#include "core/StateManager.h"

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <unistd.h>

namespace
{
    using spellsling::testkit::AllocationCounter;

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

    void PlayLevels(benchmark::State& state, const char* policy)
    {
        const int levels = static_cast<int>(state.range(0));
        const std::filesystem::path dataDir
            = std::filesystem::temp_directory_path() / ("spellsling-alloc-bench-" + std::to_string(::getpid()));
        const bool trace = std::getenv("SPELLSLING_ALLOC_TRACE") != nullptr;
        Tally assembly;
        Tally play;
        std::map<std::string, Tally> byState;
        int status = 0;
        for (auto _ : state)
        {
            std::filesystem::remove_all(dataDir);
            spellsling::Options options;
            options.Command = "autoplay";
            options.Headless = true;
            options.Levels = levels;
            options.Policy = policy;
            options.Seed = 7;
            options.DataDir = dataDir.string();
            options.LogLevel = "warning";
            spellsling::GameSession session(options);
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
        for (const auto& [name, tally] : byState)
            if (tally.Allocations > 0)
                state.counters["allocs_in_" + name] = static_cast<double>(tally.Allocations);
    }

    void BM_GameFramesWinning(benchmark::State& state) { PlayLevels(state, "win"); }
    BENCHMARK(BM_GameFramesWinning)->Arg(6)->Iterations(1)->Unit(benchmark::kMillisecond);

    void BM_GameFramesLosing(benchmark::State& state) { PlayLevels(state, "lose"); }
    BENCHMARK(BM_GameFramesLosing)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
