// How long the start of a level waits for its navigation mesh, over the shipped levels.
//
// The program's own `autoplay` plays the levels headless through the real input paths. A level is
// assembled as the menu comes up, and its ground bakes on a thread of its own while the menu
// shows; the game's thread is held up only to gather the ground and hand it over, and later, if
// the bake is not done yet, when the first enemy agent is switched on (a tenth of a second into
// the menu) or play starts. Per level this reports, in ms:
//   held  - the game's thread held up by the bake, all told: what the player waits for;
//   start - of which gathering the ground and handing it over, in the frame that assembles;
//   wait  - of which waiting later for the bake to finish;
//   bake  - the bake itself on its own thread.
// The bot wins every level, or in the retried run loses every one and plays it again.
// With `paced` the frames from the assembly until the mesh is taken in are spaced 1/60 s apart, as
// a window at 60 frames a second spaces them; otherwise they run flat out, as fast as a headless
// machine goes, which leaves the bake the least time and so gives the longest wait.
//
// SPELLSLING_BENCH_CONTENT=DIR plays from another content folder.

#include "app/GameSession.h"
#include "core/StateManager.h"
#include "engine/nav/NavigationSystem.h"
#include "testkit/AutoplayOptions.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{
    using Clock = std::chrono::steady_clock;

    struct Figures
    {
        std::vector<double> Held;
        std::vector<double> Start;
        std::vector<double> Wait;
        std::vector<double> Bake;
    };

    void Report(benchmark::State& state, const char* name, std::vector<double>& values)
    {
        if (values.empty())
            return;
        std::sort(values.begin(), values.end());
        state.counters[std::string(name) + "_median"] = values[values.size() / 2];
        state.counters[std::string(name) + "_worst"] = values.back();
    }

    void PlayLevels(benchmark::State& state, bool paced, const char* policy = "win")
    {
        const int levels = static_cast<int>(state.range(0));
        const std::filesystem::path dataDir
            = std::filesystem::temp_directory_path() / ("spellsling-nav-level-bench-" + std::to_string(::getpid()));
        Figures figures;
        int status = 0;
        int unsettled = 0;
        for (auto _ : state)
        {
            std::filesystem::remove_all(dataDir);
            spellsling::GameSession session(spellsling::testkit::AutoplayOptions(levels, policy, dataDir));
            std::string before;
            bool awaiting = false;
            Clock::time_point frameStart{};
            session.SetFrameObserver([&](bool frameDone) {
                const auto* states = Vexa::Core::StateManager::Instance();
                const std::string now = states ? states->CurrentState() : std::string();
                auto* nav = engine::NavigationSystem::Existing();
                if (!frameDone)
                {
                    // The first level is assembled before the first frame seen here.
                    awaiting = awaiting || (nav && nav->BakePending());
                    if (awaiting && paced)
                        std::this_thread::sleep_until(frameStart + std::chrono::microseconds(16667));
                    frameStart = Clock::now();
                    before = now;
                    return;
                }
                if (now == "menu" && before != "menu")
                    awaiting = true;
                if (!awaiting || !nav || nav->BakePending())
                    return;
                awaiting = false;
                const engine::NavBakeTiming timing = nav->LastBakeTiming();
                figures.Held.push_back(timing.HeldMs());
                figures.Start.push_back(timing.StartMs);
                figures.Wait.push_back(timing.WaitMs);
                figures.Bake.push_back(timing.BakeMs);
            });
            status = session.Run();
            unsettled += awaiting ? 1 : 0;
        }
        std::filesystem::remove_all(dataDir);
        if (status != 0)
            state.SkipWithError("autoplay did not finish every level");
        if (unsettled > 0)
            state.SkipWithError("a level's bake was never taken in");
        state.counters["levels"] = static_cast<double>(figures.Held.size());
        Report(state, "held_ms", figures.Held);
        Report(state, "start_ms", figures.Start);
        Report(state, "wait_ms", figures.Wait);
        Report(state, "bake_ms", figures.Bake);
    }

    void BM_LevelStartWaitsForItsMesh(benchmark::State& state) { PlayLevels(state, true); }
    BENCHMARK(BM_LevelStartWaitsForItsMesh)->Arg(30)->Iterations(1)->Unit(benchmark::kMillisecond);

    void BM_LevelStartWaitsForItsMeshFlatOut(benchmark::State& state) { PlayLevels(state, false); }
    BENCHMARK(BM_LevelStartWaitsForItsMeshFlatOut)->Arg(30)->Iterations(1)->Unit(benchmark::kMillisecond);

    // Lost levels are played again: the enemies still walking the lost level are destroyed in the
    // frame that assembles the new one, and must not hold that frame up.
    void BM_RetriedLevelStartWaitsForItsMesh(benchmark::State& state) { PlayLevels(state, true, "lose"); }
    BENCHMARK(BM_RetriedLevelStartWaitsForItsMesh)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
