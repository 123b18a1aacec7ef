#pragma once

// Private to engine_services.

#include <cstdint>
#include <filesystem>
#include <mutex>

namespace engine
{
    /// What the game's outbox writer and the delivery worker share about one outbox file: the lock
    /// around every append and every hand-over, and a count of hand-overs.
    ///
    /// The delivery worker takes an outbox by renaming it aside under the lock; the writer, which
    /// keeps its file open, sees the count move and opens a fresh outbox before its next append, so
    /// that no record lands in a file that is already being sent.
    struct OutboxSlot
    {
        std::mutex Mutex;
        std::uint64_t Handovers = 0;

        /// The slot of an outbox path; the same path always gives the same slot, for the whole run.
        static OutboxSlot& For(const std::filesystem::path& outbox);
    };
}
