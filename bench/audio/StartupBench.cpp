// Program start to the first menu frame, with every sound decoded and loaded: the budget is
// 300 ms.
//
// BM_StartToFirstMenuFrameInProcess starts the game as the executable does (types, content, the
// preference store, the main scene with its sound manager, the first frame, which enters "menu")
// and ends it again. BM_StartToFirstMenuFrameAsAProcess runs the real executable for one headless
// frame, so the loader, the libraries' own start-up and the process's end count too.
// "budget_used" is the share of the 300 ms spent; above 1 the run fails.

#include "app/GameSession.h"
#include "app/Options.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
    constexpr double c_BudgetSeconds = 0.3;

    std::filesystem::path DataDir(const char* what)
    {
        return std::filesystem::temp_directory_path() /
               ("spellsling-startup-bench-" + std::string(what) + "-" + std::to_string(::getpid()));
    }

    void Report(benchmark::State& state, double seconds)
    {
        const double perStart = seconds / static_cast<double>(state.iterations());
        state.counters["ms_per_start"] = perStart * 1e3;
        state.counters["budget_used"] = perStart / c_BudgetSeconds;
        if (perStart > c_BudgetSeconds)
            state.SkipWithError("start to the first menu frame takes more than 300 ms");
    }

    void BM_StartToFirstMenuFrameInProcess(benchmark::State& state)
    {
        const std::filesystem::path data = DataDir("in-process");
        double seconds = 0.0;
        for (auto _ : state)
        {
            std::filesystem::remove_all(data);
            const auto begin = std::chrono::steady_clock::now();
            spellsling::Options options;
            options.Command = "run";
            options.Headless = true;
            options.Frames = 1;
            options.DataDir = data.string();
            options.LogLevel = "warning";
            spellsling::GameSession session(options);
            const int status = session.Run();
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            if (status != 0)
            {
                state.SkipWithError("the headless run failed");
                break;
            }
        }
        std::filesystem::remove_all(data);
        Report(state, seconds);
    }
    BENCHMARK(BM_StartToFirstMenuFrameInProcess)->Unit(benchmark::kMillisecond)->Iterations(10);

    void BM_StartToFirstMenuFrameAsAProcess(benchmark::State& state)
    {
        const std::filesystem::path data = DataDir("process");
        const std::string command = std::string("'") + SPELLSLING_EXECUTABLE +
                                    "' run --headless --frames 1 --log-level warning --data-dir '" + data.string() +
                                    "' > /dev/null 2>&1";
        double seconds = 0.0;
        for (auto _ : state)
        {
            std::filesystem::remove_all(data);
            const auto begin = std::chrono::steady_clock::now();
            const int raw = std::system(command.c_str());
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 0)
            {
                state.SkipWithError("the executable's headless run failed");
                break;
            }
        }
        std::filesystem::remove_all(data);
        Report(state, seconds);
    }
    BENCHMARK(BM_StartToFirstMenuFrameAsAProcess)->Unit(benchmark::kMillisecond)->Iterations(10);
}

BENCHMARK_MAIN();
