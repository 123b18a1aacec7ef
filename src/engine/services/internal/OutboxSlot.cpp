/*
 * Hands out one shared slot per outbox path from a process-wide map, creating it on first request;
 * the map's own mutex guards the lookup, not the slot's contents.
 */
#include "engine/services/internal/OutboxSlot.h"

#include <map>
#include <memory>
#include <string>

namespace engine
{
    OutboxSlot& OutboxSlot::For(const std::filesystem::path& outbox)
    {
        // Never destroyed: clients write their last records (a session's end) while statics go.
        static std::mutex* s_registryMutex = new std::mutex;
        static auto* s_slots = new std::map<std::string, std::unique_ptr<OutboxSlot>>;
        std::error_code error;
        std::filesystem::path absolute = std::filesystem::absolute(outbox, error);
        // Normalising makes `a/./b` and `a/b` one key, so both reach the same lock and count.
        std::string key = (error ? outbox : absolute).lexically_normal().string();
        std::lock_guard lock(*s_registryMutex);
        std::unique_ptr<OutboxSlot>& slot = (*s_slots)[key];
        if (!slot)
            slot = std::make_unique<OutboxSlot>();
        return *slot;
    }
}
