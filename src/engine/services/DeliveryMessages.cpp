/*
 * Carries log lines from posting threads to the main thread through one shared list under one
 * mutex: a post appends, a take empties the list, and a flush writes what it took.
 */
#include "engine/services/DeliveryMessages.h"

#include <mutex>
#include <utility>

namespace engine
{
    namespace
    {
        // Never destroyed, so that a worker stopping late still has somewhere to leave its lines.
        std::mutex& Mutex()
        {
            static auto* s_mutex = new std::mutex;
            return *s_mutex;
        }
        std::vector<LogLine>& Lines()
        {
            static auto* s_lines = new std::vector<LogLine>;
            return *s_lines;
        }
    }

    void DeliveryMessages::Post(LogLevel level, std::string text)
    {
        std::lock_guard lock(Mutex());
        Lines().push_back({level, std::move(text)});
    }

    std::vector<LogLine> DeliveryMessages::Take()
    {
        std::vector<LogLine> lines;
        std::lock_guard lock(Mutex());
        // The swap leaves the shared list empty, and the lock is released on return, so Flush
        // writes to the log without making posting threads wait.
        lines.swap(Lines());
        return lines;
    }

    void DeliveryMessages::Flush()
    {
        for (const LogLine& line : Take())
            Log::Write(line.Level, line.Text);
    }
}
