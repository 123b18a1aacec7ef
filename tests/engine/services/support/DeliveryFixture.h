#pragma once

// Outboxes written by the real service clients, and a local collector that checks every request
// the way the service's own would and counts the events it acknowledged.

#include "engine/services/FacebookClient.h"
#include "engine/services/FirebaseClient.h"
#include "engine/services/GameAnalyticsClient.h"
#include "engine/services/OutboxDelivery.h"
#include "engine/services/ServiceDispatcher.h"
#include "engine/services/support/CollectorChecks.h"
#include "engine/services/support/LevelStarts.h"
#include "engine/services/support/LocalCollector.h"
#include "engine/services/support/ServiceTestFolder.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace spellsling::test
{
    inline const CollectorKeys c_DeliveryKeys{"key-5c6b0a", "SECRET-do-not-leak-16813a"};

    /// The event keys of every record an outbox file holds.
    inline std::vector<std::string> EventKeysIn(const std::filesystem::path& file, const std::string& service)
    {
        std::vector<std::string> keys;
        for (const nlohmann::json& record : ReadRecords(file))
        {
            for (std::string& key : EventKeysOf(service, record))
                keys.push_back(std::move(key));
        }
        return keys;
    }

    /// A collector for one service: each request is checked, then `plan` (given the request's
    /// number, from 1) may answer in its place; otherwise a valid request is acknowledged and its
    /// events counted, an invalid one refused with 400. It answers for as long as the test holds
    /// it: a lifetime of its own could end before a slow machine's test does.
    class CheckingCollector
    {
    public:
        using Plan = std::function<std::optional<LocalCollector::Answer>(int number, const CheckedRequest&)>;

        explicit CheckingCollector(std::string service, Plan plan = {}, int port = 0)
            : m_service(std::move(service)), m_plan(std::move(plan)),
              m_server([this](const LocalCollector::Request& r) { return Answer(r); }, 2000,
                       std::chrono::hours(24), port)
        {
        }

        std::string Url() const { return m_server.Url(); }
        int Port() const { return m_server.Port(); }
        bool Listening() const { return m_server.Listening(); }
        void Close() { m_server.Close(); }

        /// How many times each event was acknowledged.
        std::map<std::string, int> Acknowledged() const
        {
            std::lock_guard lock(m_mutex);
            return m_acknowledged;
        }
        std::vector<std::string> Errors() const
        {
            std::lock_guard lock(m_mutex);
            return m_errors;
        }
        /// When each request arrived.
        std::vector<std::chrono::steady_clock::time_point> Arrivals() const
        {
            std::lock_guard lock(m_mutex);
            return m_arrivals;
        }
        int Requests() const
        {
            std::lock_guard lock(m_mutex);
            return static_cast<int>(m_arrivals.size());
        }

    private:
        LocalCollector::Answer Answer(const LocalCollector::Request& request)
        {
            CheckedRequest checked = CheckRequest(m_service, request, c_DeliveryKeys);
            int number = 0;
            {
                std::lock_guard lock(m_mutex);
                m_arrivals.push_back(std::chrono::steady_clock::now());
                number = static_cast<int>(m_arrivals.size());
            }
            if (m_plan)
            {
                if (std::optional<LocalCollector::Answer> planned = m_plan(number, checked))
                    return *planned;
            }
            std::lock_guard lock(m_mutex);
            if (!checked.Errors.empty())
            {
                m_errors.insert(m_errors.end(), checked.Errors.begin(), checked.Errors.end());
                return {400, "{\"errors\":\"invalid\"}"};
            }
            for (const std::string& key : checked.Events)
                ++m_acknowledged[key];
            return {200, m_service == "facebook_analytics" ? "{\"success\":true}" : "{}"};
        }

        std::string m_service;
        Plan m_plan;
        mutable std::mutex m_mutex;
        std::map<std::string, int> m_acknowledged;
        std::vector<std::string> m_errors;
        std::vector<std::chrono::steady_clock::time_point> m_arrivals;
        LocalCollector m_server;
    };

    inline engine::CollectorSettings CollectorFor(const std::string& service, const std::string& url)
    {
        return {service, url, c_DeliveryKeys.Key, c_DeliveryKeys.Secret};
    }

    /// Quick pacing for tests: short waits, small batches. The request timeout stays long: a
    /// collector on a busy machine that answers late would otherwise count a batch twice.
    inline engine::DeliveryTuning QuickTuning()
    {
        engine::DeliveryTuning tuning;
        tuning.BatchSize = 40;
        tuning.Timeout = std::chrono::milliseconds(10000);
        tuning.FirstRetry = std::chrono::milliseconds(40);
        tuning.LongestRetry = std::chrono::milliseconds(300);
        tuning.Poll = std::chrono::milliseconds(20);
        return tuning;
    }

    /// Waits until `done` holds, up to `limit` (generous: only a fault should reach it); the final
    /// answer of `done`.
    inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        auto until = std::chrono::steady_clock::now() + limit;
        while (!done())
        {
            if (std::chrono::steady_clock::now() >= until)
                return done();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    /// The files a delivery keeps for a service under the data folder.
    struct DeliveryFiles
    {
        std::filesystem::path Outbox, Sending, Acked, Rejected;

        DeliveryFiles(const std::filesystem::path& folder, const std::string& service)
            : Outbox(folder / "analytics" / (service + ".jsonl")),
              Sending(folder / "analytics" / (service + ".sending.jsonl")),
              Acked(folder / "analytics" / (service + ".sending.acked")),
              Rejected(folder / "analytics" / (service + ".rejected.jsonl"))
        {
        }

        /// True once nothing is left to send.
        bool Drained() const
        {
            return !std::filesystem::exists(Outbox) && !std::filesystem::exists(Sending) &&
                   !std::filesystem::exists(Acked);
        }
    };
}
