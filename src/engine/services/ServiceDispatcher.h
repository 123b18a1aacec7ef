#pragma once

#include <cstddef>
#include <functional>

namespace engine
{
    /// The main-thread queue on which the analytics service clients deliver their completions.
    ///
    /// The frame loop calls `Pump` once per frame; work posted during a frame therefore completes on
    /// a later frame, never inside the call that started it. Main thread only, nothing is locked.
    class ServiceDispatcher
    {
    public:
        using Job = std::function<void()>;

        /// Queues a completion for the next `Pump`.
        static void Post(Job job);
        /// Runs everything posted before this call, in posting order; what those jobs post waits for
        /// the next `Pump`. Returns how many jobs ran. Writes the delivery workers' log lines first.
        static std::size_t Pump();
        /// Number of jobs waiting for the next `Pump`.
        static std::size_t Pending();
        /// Drops every waiting job without running it (a fresh start for tests and shutdown).
        static void Clear();
    };
}
