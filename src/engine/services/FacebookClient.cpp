#include "engine/services/FacebookClient.h"

#include "engine/log/Log.h"
#include "engine/services/ServiceDispatcher.h"
#include "engine/services/ServiceFailures.h"
#include "engine/services/internal/ServiceChannel.h"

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
        JsonLineWriter& record = s.Channel.NewRecord();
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
        record.Key("parameters");
        record.BeginObject();
        for (const auto& [name, value] : parameters)
        {
            record.Key(name);
            if (const std::string* text = std::get_if<std::string>(&value))
                record.String(*text);
            else if (const bool* flag = std::get_if<bool>(&value))
                record.Bool(*flag);
            else
                record.Int(std::get<int>(value));
        }
        record.EndObject();
        record.Key("anon_id");
        record.String(s.AnonymousId);
        if (s.AdvertiserIdCollection)
        {
            record.Key("advertiser_id");
            record.String(s.AdvertiserId);
        }
        record.EndObject();
        s.Channel.Send();
    }

    const std::string& FacebookClient::AnonymousId() const { return m_state->AnonymousId; }
}
