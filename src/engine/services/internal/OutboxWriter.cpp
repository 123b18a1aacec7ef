#include "engine/services/internal/OutboxWriter.h"

#include "engine/log/Log.h"
#include "engine/services/internal/OutboxSlot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace engine
{
    OutboxWriter::OutboxWriter(std::filesystem::path path, std::string logTag)
        : m_path(std::move(path)), m_logTag(std::move(logTag)), m_slot(OutboxSlot::For(m_path))
    {
        std::lock_guard lock(m_slot.Mutex);
        m_handovers = m_slot.Handovers;
    }

    OutboxWriter::~OutboxWriter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool OutboxWriter::Open()
    {
        // Opened for reading too, to look at its last byte; plain system calls, so that opening the
        // outbox in the middle of play takes nothing from the heap.
        auto open = [this] {
            int fd;
            do
                fd = ::open(m_path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
            while (fd < 0 && errno == EINTR);
            return fd;
        };
        m_fd = open();
        if (m_fd < 0 && errno == ENOENT)
        {
            std::error_code error;
            std::filesystem::create_directories(m_path.parent_path(), error);
            if (error)
            {
                ReportFailure("cannot create the folder (" + error.message() + ")");
                return false;
            }
            m_fd = open();
        }
        if (m_fd < 0)
        {
            ReportFailure(std::string("cannot open for appending (") + std::strerror(errno) + ")");
            return false;
        }

        // A run that stopped mid-write leaves a last line without its newline.
        struct stat file{};
        char last = '\n';
        if (::fstat(m_fd, &file) == 0 && file.st_size > 0 && ::pread(m_fd, &last, 1, file.st_size - 1) == 1 &&
            last != '\n')
        {
            m_needsNewline = true;
            Log::Warning(m_logTag + " " + m_path.string() +
                         ": the last line was cut short; new records start on the next line");
        }
        return true;
    }

    bool OutboxWriter::Append(std::string_view line)
    {
        std::lock_guard lock(m_slot.Mutex);
        if (m_handovers != m_slot.Handovers)
        {
            // The file went to the delivery worker whole; the next record starts a new one.
            if (m_fd >= 0)
                ::close(m_fd);
            m_fd = -1;
            m_needsNewline = false;
            m_handovers = m_slot.Handovers;
        }
        if (m_fd < 0 && !Open())
            return false;

        // One write per record, so that another writer's line never lands inside this one.
        static const char c_Newline = '\n';
        iovec parts[3];
        int count = 0;
        if (m_needsNewline)
            parts[count++] = {const_cast<char*>(&c_Newline), 1};
        parts[count++] = {const_cast<char*>(line.data()), line.size()};
        parts[count++] = {const_cast<char*>(&c_Newline), 1};
        size_t total = line.size() + 1 + (m_needsNewline ? 1 : 0);

        ssize_t written;
        do
            written = ::writev(m_fd, parts, count);
        while (written < 0 && errno == EINTR);
        if (written != static_cast<ssize_t>(total))
        {
            // Part of the record may have reached the file: start the next one on a fresh line.
            m_needsNewline = true;
            ReportFailure(written < 0 ? std::string("cannot append a record (") + std::strerror(errno) + ")"
                                      : std::string("a record was cut short (disk full?)"));
            return false;
        }
        m_needsNewline = false;
        return true;
    }

    void OutboxWriter::ReportFailure(const std::string& what)
    {
        if (m_reportedFailure)
            return;
        m_reportedFailure = true;
        Log::Error(m_logTag + " " + m_path.string() + ": " + what + "; records are not kept");
    }
}
