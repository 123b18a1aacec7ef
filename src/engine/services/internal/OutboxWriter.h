#pragma once

// Private to engine_services.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace engine
{
    struct OutboxSlot;

    /// Appends one JSON object per line to a service's outbox file, each line handed to the system
    /// in one write as it comes (nothing is buffered in the process).
    ///
    /// The file opens on the first append and stays open. A last line left without its newline (a
    /// run that stopped mid-write) is closed first, so the damaged line stays alone and the next
    /// record starts on a line of its own. A file that cannot be written is reported once by name;
    /// the game goes on without it. When the delivery worker has taken the file away (renamed it to
    /// send it), the next append opens a fresh outbox under the same name.
    class OutboxWriter
    {
    public:
        OutboxWriter(std::filesystem::path path, std::string logTag);
        ~OutboxWriter();
        OutboxWriter(const OutboxWriter&) = delete;
        OutboxWriter& operator=(const OutboxWriter&) = delete;

        /// Appends `line` (one JSON object without newline); false when it could not be written.
        bool Append(std::string_view line);

        const std::filesystem::path& Path() const { return m_path; }

    private:
        bool Open();
        void ReportFailure(const std::string& what);

        std::filesystem::path m_path;
        std::string m_logTag;
        OutboxSlot& m_slot;
        std::uint64_t m_handovers = 0;
        int m_fd = -1;
        bool m_needsNewline = false;
        bool m_reportedFailure = false;
    };
}
