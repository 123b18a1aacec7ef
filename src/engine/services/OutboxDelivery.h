#pragma once

#include "engine/services/DeliverySettings.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace engine
{
    /// Counts a delivery worker keeps, for tests, benchmarks and the log.
    struct DeliveryStats
    {
        /// Requests made, answered or not.
        std::int64_t Requests = 0;
        /// Records the collector acknowledged.
        std::int64_t Delivered = 0;
        /// Records the collector refused for good, set aside in `<service>.rejected.jsonl`.
        std::int64_t Rejected = 0;
        /// Requests that failed and were tried again later.
        std::int64_t Failures = 0;
    };

    /// Sends one service's outbox to its collector from a worker thread, never on the game's frame.
    ///
    /// Files, all under `analytics/` in the data folder:
    /// - `<service>.jsonl`: the outbox the game appends to. The worker takes it whole by renaming it
    ///   to `<service>.sending.jsonl` (the game's next record starts a fresh outbox).
    /// - `<service>.sending.jsonl`: the records being sent, never changed once taken.
    /// - `<service>.sending.acked`: how many bytes of it the collector has acknowledged, rewritten
    ///   in place (one fixed-width write) as soon as each acknowledgement arrives. A kill at any
    ///   point leaves either the old or the new count: what was acknowledged and noted is never
    ///   sent again, what was not is sent at the next start (a kill between the collector's answer
    ///   and the note sends that one batch again). Once everything is acknowledged both files go.
    /// - `<service>.rejected.jsonl`: records the collector refused for good (or lines that are not
    ///   JSON), kept for inspection instead of being retried for ever.
    ///
    /// Batches hold up to `BatchSize` records (25 for Firebase, its limit). A failed request (no
    /// answer, a timeout, a server error, refused keys) is retried after a wait that doubles with
    /// every failure in a row, up to `LongestRetry`; being offline is logged once, not on every try.
    /// A refused batch is split in halves until the refused record is found and set aside.
    class OutboxDelivery
    {
    public:
        OutboxDelivery(std::filesystem::path dataFolder, CollectorSettings collector, DeliveryTuning tuning = {});
        /// Stops the worker: a request still being sent is abandoned and stays unacknowledged; one
        /// the collector has whole gets a few seconds for its answer, which is noted.
        ~OutboxDelivery();
        OutboxDelivery(const OutboxDelivery&) = delete;
        OutboxDelivery& operator=(const OutboxDelivery&) = delete;

        /// Starts the worker; a second call does nothing.
        void Start();
        /// Stops the worker and waits for it.
        void Stop();
        /// Asks the worker to look at the outbox now instead of at its next poll (a retry wait is
        /// not cut short).
        void Nudge();

        DeliveryStats Stats() const;
        const CollectorSettings& Collector() const;

    private:
        struct Worker;
        std::unique_ptr<Worker> m_worker;
    };
}
