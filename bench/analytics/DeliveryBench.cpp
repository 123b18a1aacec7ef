// Analytics delivery to a collector on 127.0.0.1 (the tests' checking collector, which validates
// every request as the service's own would):
// - BM_DeliverThousandRecords: 1,000 records of one service, from the outbox to acknowledged; the
//   wall time, the CPU the game's thread spends meanwhile (it only starts the worker and waits),
//   the worker's CPU, the requests and the outbox left over.
// - BM_KillsDuringDelivery: 1,000 records delivered by a process that is killed 20 times at random
//   moments while it sends, then a last run that finishes; the records lost and the records
//   acknowledged twice.

#include "engine/services/FacebookClient.h"
#include "engine/services/FirebaseClient.h"
#include "engine/services/GameAnalyticsClient.h"
#include "engine/services/OutboxDelivery.h"
#include "engine/services/ServiceDispatcher.h"
#include "engine/services/support/CollectorChecks.h"
#include "engine/services/support/LevelStarts.h"
#include "engine/services/support/LocalCollector.h"

#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
    namespace fs = std::filesystem;
    using spellsling::test::LocalCollector;

    const char* const c_Services[] = {"game_analytics", "facebook_analytics", "firebase_analytics"};
    const spellsling::test::CollectorKeys c_Keys{"bench-key", "bench-secret"};

    class TempFolder
    {
    public:
        TempFolder()
        {
            std::string pattern = (fs::temp_directory_path() / "spellsling-delivery-XXXXXX").string();
            if (char* made = ::mkdtemp(pattern.data()))
                m_path = made;
        }
        ~TempFolder()
        {
            std::error_code ignored;
            if (!m_path.empty())
                fs::remove_all(m_path, ignored);
        }
        const fs::path& Path() const { return m_path; }

    private:
        fs::path m_path;
    };

    // 1,000 records through the service's own client, each naming its own level (GameAnalytics
    // adds its session's opening and closing records).
    void WriteRecords(const fs::path& folder, const std::string& service, int count)
    {
        spellsling::test::WriteLevelStarts(folder, service, service == "game_analytics" ? count - 2 : count);
    }

    std::vector<std::string> KeysInOutbox(const fs::path& folder, const std::string& service)
    {
        std::vector<std::string> keys;
        std::ifstream in(folder / "analytics" / (service + ".jsonl"));
        for (std::string line; std::getline(in, line);)
        {
            for (std::string& key : spellsling::test::EventKeysOf(service, nlohmann::json::parse(line)))
                keys.push_back(std::move(key));
        }
        return keys;
    }

    // The events of the file being sent that its note counts as acknowledged.
    std::set<std::string> NotedKeys(const fs::path& folder, const std::string& service)
    {
        std::set<std::string> keys;
        const fs::path analytics = folder / "analytics";
        std::ifstream note(analytics / (service + ".sending.acked"));
        size_t acked = 0;
        if (!(note >> acked))
            return keys;
        std::ifstream sending(analytics / (service + ".sending.jsonl"), std::ios::binary);
        std::string text(acked, '\0');
        sending.read(text.data(), static_cast<std::streamsize>(acked));
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
        {
            for (std::string& key : spellsling::test::EventKeysOf(service, nlohmann::json::parse(line)))
                keys.insert(std::move(key));
        }
        return keys;
    }

    bool Drained(const fs::path& folder, const std::string& service)
    {
        const fs::path analytics = folder / "analytics";
        return !fs::exists(analytics / (service + ".jsonl")) && !fs::exists(analytics / (service + ".sending.jsonl"));
    }

    double ThreadCpuMicros()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
    }

    double ProcessCpuMicros()
    {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
    }

    /// Acknowledges every valid request and counts the events it carried.
    class CountingCollector
    {
    public:
        CountingCollector(std::string service, std::chrono::microseconds delay = {})
            : m_service(std::move(service)), m_delay(delay),
              m_server([this](const LocalCollector::Request& r) { return Answer(r); }, 100000, std::chrono::minutes(10))
        {
        }

        std::string Url() const { return m_server.Url(); }
        int Requests() const { return m_server.Requests(); }
        std::map<std::string, int> Acknowledged() const
        {
            std::lock_guard lock(m_mutex);
            return m_acknowledged;
        }
        int Invalid() const
        {
            std::lock_guard lock(m_mutex);
            return m_invalid;
        }
        /// The events of every acknowledged request, in the order they were answered.
        std::vector<std::vector<std::string>> Answered() const
        {
            std::lock_guard lock(m_mutex);
            return m_answered;
        }
        /// Events of requests whose sender was killed before the answer reached it.
        int Unheard() const
        {
            std::lock_guard lock(m_mutex);
            return m_unheard;
        }

    private:
        LocalCollector::Answer Answer(const LocalCollector::Request& request)
        {
            spellsling::test::CheckedRequest checked = spellsling::test::CheckRequest(m_service, request, c_Keys);
            if (m_delay.count() > 0)
                std::this_thread::sleep_for(m_delay);
            std::lock_guard lock(m_mutex);
            if (!checked.Errors.empty())
            {
                ++m_invalid;
                return {400, "{}"};
            }
            // A sender killed while its request was being taken never hears the answer: it sends
            // those records again, and a collector that keeps no ids counts them twice.
            pollfd peer{request.Socket, POLLRDHUP, 0};
            if (::poll(&peer, 1, 0) > 0 && (peer.revents & (POLLRDHUP | POLLHUP | POLLERR)))
            {
                m_unheard += static_cast<int>(checked.Events.size());
                return {200, "{}"};
            }
            for (const std::string& key : checked.Events)
                ++m_acknowledged[key];
            m_answered.push_back(checked.Events);
            return {200, m_service == "facebook_analytics" ? "{\"success\":true}" : "{}"};
        }

        std::string m_service;
        std::chrono::microseconds m_delay;
        mutable std::mutex m_mutex;
        std::map<std::string, int> m_acknowledged;
        int m_invalid = 0;
        int m_unheard = 0;
        std::vector<std::vector<std::string>> m_answered;
        LocalCollector m_server;
    };

    engine::DeliveryTuning Tuning(int batch)
    {
        engine::DeliveryTuning tuning;
        tuning.BatchSize = batch;
        tuning.Timeout = std::chrono::milliseconds(5000);
        tuning.FirstRetry = std::chrono::milliseconds(10);
        tuning.LongestRetry = std::chrono::milliseconds(100);
        tuning.Poll = std::chrono::milliseconds(5);
        return tuning;
    }

    void BM_DeliverThousandRecords(benchmark::State& state)
    {
        const std::string service = c_Services[state.range(0)];
        double wallMs = 0, gameCpuUs = 0, startCpuUs = 0, workerCpuMs = 0, requests = 0, outboxBytes = 0, invalid = 0;
        for (auto _ : state)
        {
            state.PauseTiming();
            TempFolder folder;
            WriteRecords(folder.Path(), service, 1000);
            CountingCollector collector(service);
            engine::OutboxDelivery delivery(folder.Path(), {service, collector.Url(), c_Keys.Key, c_Keys.Secret},
                                            Tuning(100));
            state.ResumeTiming();

            auto start = std::chrono::steady_clock::now();
            double gameStart = ThreadCpuMicros();
            double processStart = ProcessCpuMicros();
            delivery.Start();
            double startCpu = ThreadCpuMicros() - gameStart;
            // The game's thread goes on with its frames; here it only glances at a counter now and
            // then, so that what it spends is what the delivery costs it.
            while (delivery.Stats().Delivered < 1000)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            double gameCpu = ThreadCpuMicros() - gameStart;
            double processCpu = ProcessCpuMicros() - processStart;
            wallMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

            state.PauseTiming();
            while (!Drained(folder.Path(), service))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            delivery.Stop();
            gameCpuUs += gameCpu;
            startCpuUs += startCpu;
            workerCpuMs += (processCpu - gameCpu) / 1000.0;
            requests += collector.Requests();
            invalid += collector.Invalid();
            std::error_code error;
            fs::path outbox = folder.Path() / "analytics" / (service + ".jsonl");
            outboxBytes += fs::exists(outbox) ? static_cast<double>(fs::file_size(outbox, error)) : 0.0;
            state.ResumeTiming();
        }
        const double n = static_cast<double>(state.iterations());
        state.counters["wall_ms"] = wallMs / n;
        state.counters["game_thread_cpu_us"] = gameCpuUs / n;
        state.counters["of_which_start_us"] = startCpuUs / n;
        state.counters["worker_and_collector_cpu_ms"] = workerCpuMs / n;
        state.counters["requests"] = requests / n;
        state.counters["invalid_requests"] = invalid / n;
        state.counters["outbox_bytes_after"] = outboxBytes / n;
        state.SetLabel(service);
    }
    BENCHMARK(BM_DeliverThousandRecords)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

    void BM_KillsDuringDelivery(benchmark::State& state)
    {
        const std::string service = c_Services[state.range(0)];
        constexpr int c_Kills = 20;
        double lost = 0, duplicated = 0, killsMidDelivery = 0, invalid = 0, unheard = 0, resentAfterNote = 0;
        std::mt19937 random(1234);
        for (auto _ : state)
        {
            TempFolder folder;
            WriteRecords(folder.Path(), service, 1000);
            std::vector<std::string> expected = KeysInOutbox(folder.Path(), service);
            // After each kill: what the killed sender had noted as acknowledged, and how many
            // answers the collector had given by then.
            std::vector<std::pair<std::set<std::string>, size_t>> notes;
            // Small batches and a collector that takes a millisecond over each, so that the
            // delivery lasts long enough for every kill to land in the middle of it.
            CountingCollector collector(service, std::chrono::microseconds(1000));
            const engine::CollectorSettings settings{service, collector.Url(), c_Keys.Key, c_Keys.Secret};
            for (int kill = 0; kill < c_Kills; ++kill)
            {
                pid_t child = ::fork();
                if (child < 0)
                {
                    state.SkipWithError("fork failed");
                    return;
                }
                if (child == 0)
                {
                    engine::OutboxDelivery sender(folder.Path(), settings, Tuning(10));
                    sender.Start();
                    for (;;)
                        ::pause();
                }
                std::uniform_int_distribution<int> after(3000, 12000);
                std::this_thread::sleep_for(std::chrono::microseconds(after(random)));
                ::kill(child, SIGKILL);
                int status = 0;
                ::waitpid(child, &status, 0);
                if (!Drained(folder.Path(), service))
                    ++killsMidDelivery;
                notes.push_back({NotedKeys(folder.Path(), service), collector.Answered().size()});
            }
            engine::OutboxDelivery last(folder.Path(), settings, Tuning(10));
            last.Start();
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!Drained(folder.Path(), service) && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            last.Stop();

            std::map<std::string, int> acknowledged = collector.Acknowledged();
            for (const std::string& key : expected)
            {
                auto found = acknowledged.find(key);
                if (found == acknowledged.end())
                    ++lost;
                else if (found->second > 1)
                    duplicated += found->second - 1;
            }
            invalid += collector.Invalid();
            unheard += collector.Unheard();
            // Anything noted as acknowledged must never reach the collector again.
            std::vector<std::vector<std::string>> answered = collector.Answered();
            for (const auto& [noted, answersBefore] : notes)
            {
                for (size_t i = answersBefore; i < answered.size(); ++i)
                {
                    for (const std::string& key : answered[i])
                        resentAfterNote += noted.count(key);
                }
            }
        }
        const double n = static_cast<double>(state.iterations());
        state.counters["records"] = 1000;
        state.counters["unheard_answers"] = unheard / n;
        state.counters["resent_after_note"] = resentAfterNote / n;
        state.counters["kills_mid_delivery"] = killsMidDelivery / n;
        state.counters["lost"] = lost / n;
        state.counters["duplicated"] = duplicated / n;
        state.counters["invalid_requests"] = invalid / n;
        state.SetLabel(service);
    }
    BENCHMARK(BM_KillsDuringDelivery)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
}

namespace
{
    // What a level event costs the game's thread while a worker keeps taking the outbox away and
    // sending it (Arg 1), against the same appends with no delivery at all (Arg 0): the outbox is
    // shared under a lock, and every hand-over makes the next append open a fresh file.
    void BM_ProgressionEventWhileDelivering(benchmark::State& state)
    {
        const bool delivering = state.range(0) != 0;
        TempFolder folder;
        CountingCollector collector("game_analytics");
        engine::DeliveryTuning tuning = Tuning(100);
        tuning.Poll = std::chrono::milliseconds(1);
        engine::OutboxDelivery delivery(folder.Path(),
                                        {"game_analytics", collector.Url(), c_Keys.Key, c_Keys.Secret}, tuning);
        engine::GameAnalyticsClient client(folder.Path());
        client.Initialize({});
        if (delivering)
            delivery.Start();
        int level = 0;
        for (auto _ : state)
            client.NewProgressionEvent(engine::ProgressionStatus::Start, "level", "level" + std::to_string(level++ % 100));
        delivery.Stop();
        state.counters["delivered"] = static_cast<double>(delivery.Stats().Delivered);
        state.SetLabel(delivering ? "worker sending" : "no delivery");
    }
    BENCHMARK(BM_ProgressionEventWhileDelivering)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
}
