#pragma once

// Private to engine_services.

#include "engine/services/internal/JsonLineWriter.h"
#include "engine/services/internal/OutboxWriter.h"
#include "engine/services/internal/ServiceIdsFile.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace engine
{
    /// What the three service clients share: the outbox `analytics/<service>.jsonl` and the ids
    /// file `analytics/<service>.ids.json` under the data folder, the log tag, and the observer.
    class ServiceChannel
    {
    public:
        /// An empty data folder keeps ids in memory and sends nothing anywhere.
        ServiceChannel(const std::filesystem::path& dataFolder, std::string_view serviceId, std::string logTag);

        std::string_view ServiceId() const { return m_serviceId; }
        const std::string& LogTag() const { return m_logTag; }
        ServiceIdsFile& Ids() { return m_ids; }

        /// True when records go anywhere; without an outbox, building them is wasted work.
        bool HasOutbox() const { return m_outbox != nullptr; }
        /// The record being built, emptied for a new one.
        JsonLineWriter& NewRecord();
        /// Appends the record built since `NewRecord` to the outbox.
        void Send();

        /// Tells the observer about a call; `describe` builds the arguments only when one watches.
        template <typename Describe>
        void Notify(std::string_view call, Describe&& describe) const
        {
            if (ObserverIsSet())
                NotifyObserver(call, describe());
        }

        /// Wall-clock time the services stamp their records with.
        static std::int64_t UnixSeconds();
        static std::int64_t UnixMicroseconds();

    private:
        static bool ObserverIsSet();
        static std::string Dump(const nlohmann::ordered_json& value);
        void NotifyObserver(std::string_view call, const nlohmann::ordered_json& arguments) const;

        std::string m_serviceId;
        std::string m_logTag;
        ServiceIdsFile m_ids;
        std::unique_ptr<OutboxWriter> m_outbox;
        JsonLineWriter m_record;
    };
}
