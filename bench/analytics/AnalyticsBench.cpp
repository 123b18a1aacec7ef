// The hub's cost per level event with the three engines ready, outbox appends included.
// Budget: LogLevelStart at most 20 µs.

#include "analytics/Analytics.h"
#include "analytics/FacebookAnalyticsEngine.h"
#include "analytics/FirebaseAnalyticsEngine.h"
#include "analytics/GameAnalyticsEngine.h"
#include "engine/services/ServiceDispatcher.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace
{
    using namespace Torvel::Analytics;

    /// The hub with the game's three engines, ready, writing into a temporary data folder that goes
    /// away with it. An empty folder runs the same engines without outboxes.
    class ReadyServices
    {
    public:
        // The hub is reached through static calls, so state left by an earlier run is reset before
        // Setup hands it new engines. The dispatcher is pumped before the constructor returns, so
        // that work queued during setup is not left for the timed loop.
        explicit ReadyServices(bool withOutboxes)
        {
            if (withOutboxes)
            {
                // mkdtemp overwrites the six trailing X's in place, so it needs this writable copy
                // of the path. On failure it returns null and m_folder stays empty, which Ok turns
                // into a skipped benchmark.
                std::string pattern = (std::filesystem::temp_directory_path() / "spellsling-bench-XXXXXX").string();
                if (char* made = ::mkdtemp(pattern.data()))
                    m_folder = made;
            }
            AnalyticsConfig config;
            config.DataFolder = m_folder;
            Analytics::ResetForTests();
            std::vector<std::unique_ptr<IAnalyticsEngine>> engines;
            engines.push_back(std::make_unique<GameAnalytics::GameAnalyticsEngine>(config));
            engines.push_back(std::make_unique<Facebook::FacebookAnalyticsEngine>(true, config));
            engines.push_back(std::make_unique<Firebase::FirebaseAnalyticsEngine>(config));
            Analytics::Setup(Consent::Agree, std::move(engines));
            engine::ServiceDispatcher::Pump();
        }

        ~ReadyServices()
        {
            // The hub is reset first, while the folder its engines were given still exists.
            Analytics::ResetForTests();
            // With an error code, remove_all reports a filesystem failure here instead of throwing
            // out of the destructor.
            std::error_code ignored;
            if (!m_folder.empty())
                std::filesystem::remove_all(m_folder, ignored);
        }

        // An empty folder is a failure only when outboxes were asked for. Without this check a
        // failed mkdtemp would time the run without outboxes under the other label.
        bool Ok(bool withOutboxes) const { return !withOutboxes || !m_folder.empty(); }

    private:
        std::filesystem::path m_folder;
    };

    void BM_HubLogLevelStart(benchmark::State& state)
    {
        // Arg(1) runs with a folder and Arg(0) without, so the difference between the two results
        // is the cost of the outboxes.
        const bool withOutboxes = state.range(0) != 0;
        ReadyServices services(withOutboxes);
        if (!services.Ok(withOutboxes))
        {
            state.SkipWithError("mkdtemp failed");
            return;
        }
        for (auto _ : state)
            Analytics::LogLevelStart("level", "level3", {});
        state.SetLabel(withOutboxes ? "three outbox appends" : "no outboxes");
    }
    BENCHMARK(BM_HubLogLevelStart)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

    void BM_HubLogLevelEnd(benchmark::State& state)
    {
        ReadyServices services(true);
        if (!services.Ok(true))
        {
            state.SkipWithError("mkdtemp failed");
            return;
        }
        // The outcome flips on each pass (false, true, false), so the mean covers failed and
        // successful levels in equal parts, give or take one pass.
        bool success = false;
        for (auto _ : state)
        {
            Analytics::LogLevelEnd(success, "level", "level3", {});
            success = !success;
        }
    }
    BENCHMARK(BM_HubLogLevelEnd)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
