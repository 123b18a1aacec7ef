/*
 * Checks the client's dependencies asynchronously and, once they are available, writes each event
 * as one JSON record into the service channel. The check posts a task to the dispatcher; when that
 * task succeeds for the first time it sets the install id, the session and the app, and the
 * presence of the app is what lets events through. Until then events are dropped with a warning.
 * All of this lives in one state object, shared so that a posted task can tell whether the client
 * still exists.
 */
#include "engine/services/FirebaseClient.h"

#include "engine/log/Log.h"
#include "engine/services/ServiceDispatcher.h"
#include "engine/services/ServiceFailures.h"
#include "engine/services/internal/ServiceChannel.h"

#include <algorithm>
#include <optional>

// One record is one request body of the measurement collection endpoint, as its reference asks
// (https://developers.google.com/analytics/devguides/collection/protocol/ga4/sending-events?client_type=firebase,
// POST /mp/collect; the app id and the API secret go in the delivery client's request address,
// never here):
//
// | field            | type    | required | what we write                                        |
// |------------------|---------|----------|------------------------------------------------------|
// | app_instance_id  | string  | yes      | the install's id, 32 hex digits                      |
// | timestamp_micros | integer | no       | Unix time in microseconds when the event was logged  |
// | events           | list    | yes      | one event: `name` and `params`                       |
//
// Beside the event's own parameters, `params` carries the two that the service needs to count the
// event in a session: `session_id` (integer, the session's start in Unix seconds) and
// `engagement_time_msec` (integer, milliseconds since the session's previous event, at least 1).

namespace engine
{
    namespace
    {
        constexpr const char* c_LogTag = "[Firebase]";
        constexpr const char* c_DefaultAppName = "[DEFAULT]";

        // Builds the parameters for notifications only; records are written separately in
        // LogEvent. Each value keeps its own JSON type, and a repeated name keeps the last value
        // given.
        nlohmann::ordered_json ToJson(std::span<const FirebaseParameter> parameters)
        {
            nlohmann::ordered_json object = nlohmann::ordered_json::object();
            for (const FirebaseParameter& parameter : parameters)
                std::visit([&](const auto& v) { object[parameter.Name] = v; }, parameter.Value);
            return object;
        }
    }

    std::string_view DependencyStatusName(DependencyStatus status)
    {
        switch (status)
        {
        case DependencyStatus::Available: return "Available";
        case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission: return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdating: return "UnavailableUpdating";
        case DependencyStatus::UnavailableUpdateRequired: return "UnavailableUpdateRequired";
        case DependencyStatus::UnavailableOther: return "UnavailableOther";
        }
        // Reached only by a value outside the enumerators. The switch has no default case, which
        // lets compilers warn when a new status is left without a name.
        return "UnavailableOther";
    }

    struct FirebaseClient::State
    {
        explicit State(const std::filesystem::path& dataFolder) : Channel(dataFolder, c_ServiceId, c_LogTag) {}

        ServiceChannel Channel;
        // Doubles as the ready flag. It is set once and never cleared, so a later check that fails
        // does not stop events.
        std::optional<FirebaseApp> App;
        bool CollectionEnabled = true;
        std::string AppInstanceId;
        // In seconds, while the time of the last event below is in microseconds.
        std::int64_t SessionId = 0;
        std::int64_t LastEventMicros = 0;
    };

    FirebaseClient::FirebaseClient(const std::filesystem::path& dataFolder)
        : m_state(std::make_shared<State>(dataFolder))
    {
    }

    FirebaseClient::~FirebaseClient() = default;

    void FirebaseClient::CheckAndFixDependenciesAsync(DependencyContinuation continuation)
    {
        m_state->Channel.Notify("CheckAndFixDependenciesAsync", [] { return nlohmann::ordered_json::object(); });
        // The failure setting is read as the check begins, as a device's state would be.
        DependencyStatus status =
            ServiceFailures::IsFailing(c_ServiceId) ? DependencyStatus::UnavailableOther : DependencyStatus::Available;
        // A weak pointer keeps the waiting task from prolonging the client's life: if the client
        // is gone when the task runs, the continuation is not called. Once locked, the state stays
        // alive to the end of the task, even if the continuation destroys the client.
        std::weak_ptr<State> weak = m_state;
        ServiceDispatcher::Post([weak, status, continuation = std::move(continuation)] {
            std::shared_ptr<State> state = weak.lock();
            if (!state)
                return;
            // Only the first successful check sets these up; repeating the check keeps the running
            // session and its engagement clock.
            if (status == DependencyStatus::Available && !state->App)
            {
                state->AppInstanceId = state->Channel.Ids().Id("app_instance_id");
                state->LastEventMicros = ServiceChannel::UnixMicroseconds();
                // Session start and engagement clock share one reading of the time:
                // 1,700,000,000,500,000 microseconds gives session 1,700,000,000, with the
                // fraction dropped.
                state->SessionId = state->LastEventMicros / 1000000;
                state->App = FirebaseApp{c_DefaultAppName};
            }
            state->Channel.Notify("CheckAndFixDependenciesComplete",
                                  [&] { return nlohmann::ordered_json{{"status", DependencyStatusName(status)}}; });
            // Called for failure as well as success, and after the app is set, so the continuation
            // can already use DefaultInstance and log events.
            if (continuation)
                continuation(status);
        });
    }

    const FirebaseApp* FirebaseClient::DefaultInstance() const
    {
        // Points into the client's state, so it must not be kept beyond the client. It is null
        // until a check has succeeded.
        return m_state->App ? &*m_state->App : nullptr;
    }

    void FirebaseClient::SetAnalyticsCollectionEnabled(bool enabled)
    {
        m_state->Channel.Notify("SetAnalyticsCollectionEnabled",
                                [&] { return nlohmann::ordered_json{{"enabled", enabled}}; });
        m_state->CollectionEnabled = enabled;
    }

    bool FirebaseClient::IsAnalyticsCollectionEnabled() const { return m_state->CollectionEnabled; }

    void FirebaseClient::LogEvent(std::string_view name, std::span<const FirebaseParameter> parameters)
    {
        State& s = *m_state;
        // Notified before any of the checks below, so an event that is then dropped is still
        // announced.
        s.Channel.Notify("LogEvent", [&] {
            return nlohmann::ordered_json{{"name", name}, {"parameters", ToJson(parameters)}};
        });
        if (!s.App)
        {
            Log::Warning(std::string(c_LogTag) + " event " + std::string(name) +
                         " dropped: the dependencies are not available");
            return;
        }
        // Switched-off collection drops the event without a warning, being a choice and not a
        // mistake. Like the other early returns, it leaves LastEventMicros alone, so the time up
        // to a dropped event counts towards the next one written.
        if (!s.CollectionEnabled)
            return;
        if (name.empty())
        {
            Log::Warning(std::string(c_LogTag) + " event without a name dropped");
            return;
        }
        if (!s.Channel.HasOutbox())
            return;
        JsonLineWriter& record = s.Channel.NewRecord();
        record.BeginObject();
        record.Key("app_instance_id");
        record.String(s.AppInstanceId);
        std::int64_t now = ServiceChannel::UnixMicroseconds();
        // Microseconds become whole milliseconds: a gap of 2,500,000 gives 2500. A gap of 400
        // would give 0 and is raised to 1, as is a negative gap after the system clock was set
        // back.
        std::int64_t engagedMillis = std::max<std::int64_t>(1, (now - s.LastEventMicros) / 1000);
        s.LastEventMicros = now;
        record.Key("timestamp_micros");
        record.Int(now);
        record.Key("events");
        record.BeginArray();
        record.BeginObject();
        record.Key("name");
        record.String(name);
        record.Key("params");
        record.BeginObject();
        for (const FirebaseParameter& parameter : parameters)
        {
            record.Key(parameter.Name);
            // Anything but a string is read as a 64-bit integer, and std::get throws for another
            // held type, so a new kind of parameter value needs its own branch here.
            if (const std::string* text = std::get_if<std::string>(&parameter.Value))
                record.String(*text);
            else
                record.Int(std::get<std::int64_t>(parameter.Value));
        }
        // The service's two fields go into the same object as the caller's parameters, after them,
        // so they must be written before the object is closed.
        record.Key("session_id");
        record.Int(s.SessionId);
        record.Key("engagement_time_msec");
        record.Int(engagedMillis);
        // Closes, from the inside out, the parameters, the event, the event list and the record,
        // which must be complete before it is sent.
        record.EndObject();
        record.EndObject();
        record.EndArray();
        record.EndObject();
        s.Channel.Send();
    }

    const std::string& FirebaseClient::AppInstanceId() const { return m_state->AppInstanceId; }
}
