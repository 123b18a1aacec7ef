#include "engine/services/FacebookClient.h"

#include "engine/log/Log.h"
#include "engine/services/ServiceDispatcher.h"
#include "engine/services/ServiceFailures.h"
#include "engine/services/internal/ServiceChannel.h"

// One record is one request body of the app events endpoint, as its reference asks
// (https://developers.facebook.com/docs/graph-api/reference/application/activities/, POST
// /<app id>/activities; the access token is added by the delivery client, never written here):
//
// | field                        | type    | required | what we write                                  |
// |------------------------------|---------|----------|------------------------------------------------|
// | event                        | enum    | yes      | "CUSTOM_APP_EVENTS"                            |
// | advertiser_tracking_enabled  | 0 or 1  | yes      | 1 while advertiser-id collection is on         |
// | application_tracking_enabled | 0 or 1  | yes      | 1: the engine sends nothing without consent    |
// | advertiser_id                | string  | one of   | the install's advertising id, while collected  |
// | anon_id                      | string  | these    | the install's anonymous id, always             |
// | custom_events                | list    | yes      | one custom event, below                        |
//
// Each custom event: `_eventName` (required, /^[0-9a-zA-Z_][0-9a-zA-Z _-]{0,39}$/), `_logTime`
// (Unix time in seconds), `_valueToSum` (float, only when given), `_session_id` (the run's id),
// and the event's parameters as members of the same object.

namespace engine
{
    namespace
    {
        constexpr const char* c_LogTag = "[Facebook]";

        nlohmann::ordered_json ToJson(const AppEventParameters& parameters)
        {
            nlohmann::ordered_json object = nlohmann::ordered_json::object();
            for (const auto& [name, value] : parameters)
                std::visit([&, &key = name](const auto& v) { object[key] = v; }, value);
            return object;
        }
    }

    struct FacebookClient::State
    {
        explicit State(const std::filesystem::path& dataFolder) : Channel(dataFolder, c_ServiceId, c_LogTag) {}

        ServiceChannel Channel;
        bool Initialized = false;
        bool AdvertiserIdCollection = true;
        std::string AnonymousId;
        std::string AdvertiserId;
        // Drawn per run: the service groups a run's events by it.
        std::string SessionId;
    };

    FacebookClient::FacebookClient(const std::filesystem::path& dataFolder)
        : m_state(std::make_shared<State>(dataFolder))
    {
    }

    FacebookClient::~FacebookClient() = default;

    bool FacebookClient::IsInitialized() const { return m_state->Initialized; }

    void FacebookClient::Init(std::function<void()> onInitComplete)
    {
        State& s = *m_state;
        s.Channel.Notify("Init", [] { return nlohmann::ordered_json::object(); });
        if (s.AnonymousId.empty())
        {
            s.AnonymousId = s.Channel.Ids().Id("anon_id");
            s.AdvertiserId = s.Channel.Ids().Id("advertiser_id");
            s.SessionId = ServiceIdsFile::NewRandomId();
        }
        // The failure setting is read as the start begins, as a device's state would be.
        bool succeeds = !ServiceFailures::IsFailing(c_ServiceId);
        std::weak_ptr<State> weak = m_state;
        ServiceDispatcher::Post([weak, succeeds, onInitComplete = std::move(onInitComplete)] {
            std::shared_ptr<State> state = weak.lock();
            if (!state)
                return;
            state->Initialized = state->Initialized || succeeds;
            state->Channel.Notify("InitComplete",
                                  [&] { return nlohmann::ordered_json{{"initialized", state->Initialized}}; });
            if (onInitComplete)
                onInitComplete();
        });
    }

    void FacebookClient::ActivateApp()
    {
        m_state->Channel.Notify("ActivateApp", [] { return nlohmann::ordered_json::object(); });
        Send(c_EventActivatedApp, std::nullopt, {});
    }

    void FacebookClient::SetAdvertiserIdCollectionEnabled(bool enabled)
    {
        m_state->Channel.Notify("SetAdvertiserIdCollectionEnabled",
                                [&] { return nlohmann::ordered_json{{"enabled", enabled}}; });
        m_state->AdvertiserIdCollection = enabled;
    }

    bool FacebookClient::IsAdvertiserIdCollectionEnabled() const { return m_state->AdvertiserIdCollection; }

    void FacebookClient::LogAppEvent(std::string_view logEvent, std::optional<float> valueToSum,
                                     const AppEventParameters& parameters)
    {
        m_state->Channel.Notify("LogAppEvent", [&] {
            nlohmann::ordered_json arguments{{"logEvent", logEvent}, {"parameters", ToJson(parameters)}};
            if (valueToSum)
                arguments["valueToSum"] = *valueToSum;
            return arguments;
        });
        Send(logEvent, valueToSum, parameters);
    }

    void FacebookClient::Send(std::string_view logEvent, std::optional<float> valueToSum,
                              const AppEventParameters& parameters)
    {
        State& s = *m_state;
        if (!s.Initialized)
        {
            Log::Warning(std::string(c_LogTag) + " app event " + std::string(logEvent) + " dropped: not initialised");
            return;
        }
        if (logEvent.empty())
        {
            Log::Warning(std::string(c_LogTag) + " app event without a name dropped");
            return;
        }
        if (!s.Channel.HasOutbox())
            return;
        // One record is one request body of the activities endpoint; the delivery client merges the
        // custom events of records with the same envelope into one request.
        JsonLineWriter& record = s.Channel.NewRecord();
        record.BeginObject();
        record.Key("event");
        record.String("CUSTOM_APP_EVENTS");
        if (s.AdvertiserIdCollection)
        {
            record.Key("advertiser_id");
            record.String(s.AdvertiserId);
        }
        record.Key("advertiser_tracking_enabled");
        record.Int(s.AdvertiserIdCollection ? 1 : 0);
        record.Key("application_tracking_enabled");
        record.Int(1);
        record.Key("anon_id");
        record.String(s.AnonymousId);
        record.Key("custom_events");
        record.BeginArray();
        record.BeginObject();
        record.Key("_eventName");
        record.String(logEvent);
        record.Key("_logTime");
        record.Int(ServiceChannel::UnixSeconds());
        if (valueToSum)
        {
            record.Key("_valueToSum");
            record.Float(*valueToSum);
        }
        record.Key("_session_id");
        record.String(s.SessionId);
        for (const auto& [name, value] : parameters)
        {
            // Names with a leading underscore are the service's own fields.
            if (name.empty() || name[0] == '_')
            {
                Log::Warning(std::string(c_LogTag) + " app event " + std::string(logEvent) + ": parameter '" + name +
                             "' dropped: the name is empty or reserved");
                continue;
            }
            record.Key(name);
            if (const std::string* text = std::get_if<std::string>(&value))
                record.String(*text);
            else if (const bool* flag = std::get_if<bool>(&value))
                record.Bool(*flag);
            else
                record.Int(std::get<int>(value));
        }
        record.EndObject();
        record.EndArray();
        record.EndObject();
        s.Channel.Send();
    }

    const std::string& FacebookClient::AnonymousId() const { return m_state->AnonymousId; }
}
