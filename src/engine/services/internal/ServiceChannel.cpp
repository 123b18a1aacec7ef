/*
 * Ties one service's ids file, outbox and record buffer together under a data folder. A record is
 * built in the writer that `NewRecord` returns and goes out with `Send`; a second `NewRecord`
 * before `Send` discards the first record. Observer calls take a separate path: their arguments
 * are turned into JSON text and passed to `ServiceObserver`, whether or not an outbox exists.
 */
#include "engine/services/internal/ServiceChannel.h"

#include "engine/services/ServiceObserver.h"

#include <chrono>

namespace engine
{
    namespace
    {
        std::filesystem::path FileOf(const std::filesystem::path& dataFolder, std::string_view serviceId,
                                     std::string_view extension)
        {
            // An empty path is how the ids file learns to stay in memory.
            if (dataFolder.empty())
                return {};
            return dataFolder / "analytics" / (std::string(serviceId) + std::string(extension));
        }
    }

    // `m_logTag` is declared before `m_ids` in the class, so it is filled first; `m_ids` must read
    // the member because the parameter has been moved from by then.
    ServiceChannel::ServiceChannel(const std::filesystem::path& dataFolder, std::string_view serviceId,
                                   std::string logTag)
        : m_serviceId(serviceId), m_logTag(std::move(logTag)), m_ids(FileOf(dataFolder, serviceId, ".ids.json"), m_logTag)
    {
        if (!dataFolder.empty())
            m_outbox = std::make_unique<OutboxWriter>(FileOf(dataFolder, serviceId, ".jsonl"), m_logTag);
        // Room for a record with the annotations of a session, so that the first event of one
        // does not grow the buffer.
        constexpr std::size_t c_RecordRoom = 2048;
        m_record.Reserve(c_RecordRoom);
    }

    std::string ServiceChannel::Dump(const nlohmann::ordered_json& value)
    {
        // Names come from the game's content: bad UTF-8 is replaced rather than thrown on.
        return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    }

    JsonLineWriter& ServiceChannel::NewRecord()
    {
        m_record.Clear();
        return m_record;
    }

    void ServiceChannel::Send()
    {
        if (m_outbox)
            m_outbox->Append(m_record.Text());
    }

    std::int64_t ServiceChannel::UnixSeconds()
    {
        using namespace std::chrono;
        return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    }

    std::int64_t ServiceChannel::UnixMicroseconds()
    {
        using namespace std::chrono;
        return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    }

    // Defined here so that the `Notify` template in the header needs no `ServiceObserver` include.
    bool ServiceChannel::ObserverIsSet() { return ServiceObserver::IsSet(); }

    void ServiceChannel::NotifyObserver(std::string_view call, const nlohmann::ordered_json& arguments) const
    {
        std::string text = Dump(arguments);
        ServiceObserver::Notify({m_serviceId, call, text});
    }
}
