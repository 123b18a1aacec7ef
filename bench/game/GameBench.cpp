// The real game measured through the program itself.
//
// Heap allocations, frame by frame: the program's own `autoplay` plays whole
// levels headless through the real input paths (the menu's button, presses on the enemies, the
// success and failure screens), with the UI, the cameras, the particles, the transparent objects
// and the physics all running; the bot wins, loses, or does either at random (losses bring the
// failure screen and retries). Only the game's frame is counted, not the bot's own work between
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

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>
#include <string>

#include <dlfcn.h>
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

    /// Where recorded allocations came from: each stack's functions (with file and line where the
    /// program has them, through addr2line), callee first.
    std::vector<std::vector<std::string>> Symbolize()
    {
        const int count = AllocationCounter::RecordCount();
        // Addresses grouped by the file they lie in, as offsets into it.
        std::map<std::string, std::map<uintptr_t, std::string>> byFile;
        std::vector<std::vector<std::pair<std::string, uintptr_t>>> stacks(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            const AllocationCounter::Record& record = AllocationCounter::RecordAt(i);
            for (int f = 1; f < record.Depth; ++f)
            {
                Dl_info info{};
                const auto address = reinterpret_cast<uintptr_t>(record.Frames[f]) - 1;
                if (!dladdr(record.Frames[f], &info) || !info.dli_fname)
                    continue;
                const uintptr_t offset = address - reinterpret_cast<uintptr_t>(info.dli_fbase);
                std::string file = info.dli_fname;
                if (file.empty() || file.find('/') == std::string::npos)
                {
                    char self[4096];
                    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
                    file = n > 0 ? std::string(self, static_cast<size_t>(n)) : file;
                }
                byFile[file][offset] = info.dli_sname ? info.dli_sname : "";
                stacks[static_cast<size_t>(i)].emplace_back(file, offset);
            }
        }
        for (auto& [file, offsets] : byFile)
        {
            std::string command = "addr2line -f -C -e '" + file + "'";
            for (const auto& [offset, name] : offsets)
            {
                char hex[32];
                std::snprintf(hex, sizeof hex, " 0x%lx", static_cast<unsigned long>(offset));
                command += hex;
            }
            command += " 2>/dev/null";
            FILE* pipe = ::popen(command.c_str(), "r");
            char line[4096];
            for (auto& [offset, name] : offsets)
            {
                if (!pipe || !std::fgets(line, sizeof line, pipe))
                    break;
                std::string function(line);
                function.erase(function.find_last_not_of('\n') + 1);
                if (!std::fgets(line, sizeof line, pipe))
                    break;
                std::string where(line);
                where.erase(where.find_last_not_of('\n') + 1);
                where = where.substr(where.find_last_of('/') + 1);
                if (function != "??")
                    name = function.substr(0, 100) + (where.rfind("??", 0) == 0 ? "" : " (" + where + ")");
            }
            if (pipe)
                ::pclose(pipe);
        }
        std::vector<std::vector<std::string>> named(stacks.size());
        for (size_t i = 0; i < stacks.size(); ++i)
            for (const auto& [file, offset] : stacks[i])
            {
                const std::string& name = byFile[file][offset];
                named[i].push_back(name.empty() ? file.substr(file.find_last_of('/') + 1) : name);
            }
        return named;
    }

    /// The sources of the allocations recorded, most frequent first, each with its count and the
    /// states of the frames it came up in.
    void PrintSources(const std::map<int, std::string>& frameStates)
    {
        const std::vector<std::vector<std::string>> stacks = Symbolize();
        std::map<std::string, std::pair<long, std::map<std::string, long>>> sources;
        for (size_t i = 0; i < stacks.size(); ++i)
        {
            std::string key;
            int kept = 0;
            for (const std::string& name : stacks[i])
            {
                // The allocator's own frames and the standard library's insides say nothing.
                if (name.rfind("std::", 0) == 0 || name.rfind("__gnu_cxx", 0) == 0 || name.rfind("operator new", 0) == 0 ||
                    name.find("Allocat") != std::string::npos || name.rfind("btAligned", 0) == 0 ||
                    name.find(".so") != std::string::npos)
                    continue;
                key += (kept ? "\n      < " : "") + name;
                if (++kept == 5)
                    break;
            }
            auto& [count, states] = sources[key];
            ++count;
            const auto state = frameStates.find(AllocationCounter::RecordAt(static_cast<int>(i)).Tag);
            ++states[state == frameStates.end() ? "?" : state->second];
        }
        std::vector<std::pair<long, std::string>> order;
        for (const auto& [key, entry] : sources)
            order.emplace_back(entry.first, key);
        std::sort(order.rbegin(), order.rend());
        std::fprintf(stderr, "allocations in play, by source (%ld more not recorded):\n", AllocationCounter::RecordsLost());
        for (const auto& [count, key] : order)
        {
            std::string states;
            for (const auto& [name, n] : sources[key].second)
                states += (states.empty() ? "" : ", ") + name + " " + std::to_string(n);
            std::fprintf(stderr, "%6ld  [%s]\n      %s\n", count, states.c_str(), key.c_str());
        }
    }

    /// Plays whole levels with the bot, which also opens and closes the settings in every level,
    /// and counts the allocations of every frame: the menu, the game, the success and failure
    /// screens, the pop-up. The frame that assembles a level is counted apart.
    void PlayLevels(benchmark::State& state, const char* policy, bool bakes = false)
    {
        const int levels = static_cast<int>(state.range(0));
        const uint64_t seed = state.range(1) > 0 ? static_cast<uint64_t>(state.range(1)) : 7u;
        const std::filesystem::path dataDir
            = std::filesystem::temp_directory_path() / ("spellsling-alloc-bench-" + std::to_string(::getpid()));
        const bool trace = std::getenv("SPELLSLING_ALLOC_TRACE") != nullptr;
        Tally assembly;
        Tally play;
        std::map<std::string, Tally> byState;
        std::map<int, std::string> frameStates;
        int worstFrame = -1;
        std::string worstState;
        std::vector<double> bakeMs;
        std::vector<double> bakeCpuMs;
        int status = 0;
        AllocationCounter::ClearRecords();
        for (auto _ : state)
        {
            std::filesystem::remove_all(dataDir);
            spellsling::Options options = BaseOptions();
            options.Command = "autoplay";
            options.Levels = levels;
            options.Policy = policy;
            options.Seed = seed;
            options.VisitSettings = !bakes;
            options.DataDir = dataDir.string();
            spellsling::GameSession session(options);
            std::string before;
            int frame = 0;
            int recordsBefore = 0;
            long lostBefore = 0;
            session.SetFrameObserver([&](bool frameDone) {
                const auto* states = Vexa::Core::StateManager::Instance();
                const std::string& now = states ? states->CurrentState() : std::string();
                if (!frameDone)
                {
                    before = now;
                    ++frame;
                    AllocationCounter::SetTrace(trace);
                    AllocationCounter::SetRecord(true, frame);
                    recordsBefore = AllocationCounter::RecordCount();
                    lostBefore = AllocationCounter::RecordsLost();
                    AllocationCounter::Start();
                    return;
                }
                const long n = AllocationCounter::Stop();
                AllocationCounter::SetTrace(false);
                AllocationCounter::SetRecord(false);
                const bool assembles = now == "menu" && before != "menu";
                const std::string label = before == now ? now : before + ">" + now;
                if (trace && n > 0)
                    std::fprintf(stderr, "== frame %d (%s): %ld allocations%s\n", frame, label.c_str(), n,
                                 assembles ? ", the level's assembly" : "");
                if (assembles)
                {
                    // Its stacks are not sources of allocations in play.
                    assembly.Add(n);
                    AllocationCounter::RewindRecords(recordsBefore, lostBefore);
                    if (bakes)
                    {
                        double cpuMs = 0.0;
                        bakeMs.push_back(BakeAgain(cpuMs));
                        bakeCpuMs.push_back(cpuMs);
                    }
                    return;
                }
                if (n > play.Most)
                {
                    worstFrame = frame;
                    worstState = label;
                }
                play.Add(n);
                byState[label].Add(n);
                if (n > 0)
                    frameStates[frame] = label;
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
        {
            state.counters["frames_in_" + name] = static_cast<double>(tally.Frames);
            if (tally.Allocations > 0)
                state.counters["allocs_in_" + name] = static_cast<double>(tally.Allocations);
        }
        if (!bakes)
        {
            std::fprintf(stderr, "%d levels, policy %s, seed %llu: %ld allocations in %ld frames of play; the worst frame",
                         levels, policy, static_cast<unsigned long long>(seed), play.Allocations, play.Frames);
            if (worstFrame >= 0 && play.Most > 0)
                std::fprintf(stderr, " (%d, %s) made %ld\n", worstFrame, worstState.c_str(), play.Most);
            else
                std::fprintf(stderr, " made none\n");
            if (play.Allocations > 0)
                PrintSources(frameStates);
        }
        AllocationCounter::ClearRecords();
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

    // Levels played, seed of the run.
    void BM_GameFramesWinning(benchmark::State& state) { PlayLevels(state, "win"); }
    BENCHMARK(BM_GameFramesWinning)->Args({6, 7})->Args({6, 21})->Args({4, 1234})->Iterations(1)->Unit(benchmark::kMillisecond);

    void BM_LevelBakes(benchmark::State& state) { PlayLevels(state, "win", true); }
    BENCHMARK(BM_LevelBakes)->Args({31, 7})->Iterations(1)->Unit(benchmark::kMillisecond);

    void BM_GameFramesLosing(benchmark::State& state) { PlayLevels(state, "lose"); }
    BENCHMARK(BM_GameFramesLosing)->Args({3, 7})->Args({3, 21})->Iterations(1)->Unit(benchmark::kMillisecond);

    // Wins, losses and retries mixed.
    void BM_GameFramesRandom(benchmark::State& state) { PlayLevels(state, "random"); }
    BENCHMARK(BM_GameFramesRandom)->Args({5, 7})->Args({5, 21})->Args({5, 99})->Iterations(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
