#include "engine/services/GameAnalyticsClient.h"

#include "engine/log/Log.h"
#include "engine/services/internal/ServiceChannel.h"

#include <sys/utsname.h>

#include <utility>

namespace engine
{
    namespace
    {
        constexpr const char* c_LogTag = "[GameAnalytics]";
        constexpr const char* c_SdkVersion = "rest api v2";
        constexpr int c_ApiVersion = 2;

        const char* StatusName(ProgressionStatus status)
        {
            switch (status)
            {
            case ProgressionStatus::Start: return "Start";
            case ProgressionStatus::Complete: return "Complete";
            case ProgressionStatus::Fail: return "Fail";
            }
            return "Undefined";
        }

        // The collector wants the kernel's version in numbers ("linux 6.1.0").
        std::string OsVersion()
        {
            utsname name{};
            if (uname(&name) != 0)
                return "linux 0.0.0";
            std::string release = name.release;
            size_t end = release.find_first_not_of("0123456789.");
            return "linux " + release.substr(0, end);
        }

        // The collector takes session ids as lowercase version-4 UUIDs.
        std::string NewSessionId()
        {
            std::string hex = ServiceIdsFile::NewRandomId();
            hex[12] = '4';
            hex[16] = "89ab"[hex[16] % 4];
            return hex.substr(0, 8) + '-' + hex.substr(8, 4) + '-' + hex.substr(12, 4) + '-' + hex.substr(16, 4) +
                   '-' + hex.substr(20);
        }
    }

    struct GameAnalyticsClient::State
    {
        explicit State(const std::filesystem::path& dataFolder) : Channel(dataFolder, c_ServiceId, c_LogTag) {}

        ServiceChannel Channel;
        GameAnalyticsSettings Settings;
        bool Initialized = false;
        bool SubmissionEnabled = true;
        std::string UserId;
        std::string SessionId;
        long long SessionNumber = 0;
        // The annotations every event carries, written once per session.
        std::string Annotations;
    };

    GameAnalyticsClient::GameAnalyticsClient(const std::filesystem::path& dataFolder)
        : m_state(std::make_unique<State>(dataFolder))
    {
    }

    GameAnalyticsClient::~GameAnalyticsClient() = default;

    void GameAnalyticsClient::Initialize(GameAnalyticsSettings settings)
    {
        State& s = *m_state;
        s.Channel.Notify("Initialize", [&] { return nlohmann::ordered_json{{"build", settings.Build}}; });
        if (s.Initialized)
        {
            Log::Debug(std::string(c_LogTag) + " already initialised; the session goes on");
            return;
        }
        s.Settings = std::move(settings);
        s.UserId = s.Channel.Ids().Id("user_id");
        s.SessionNumber = s.Channel.Ids().NextCount("session_num");
        s.SessionId = NewSessionId();
        JsonLineWriter annotations;
        annotations.BeginObject();
        annotations.Key("v");
        annotations.Int(c_ApiVersion);
        annotations.Key("user_id");
        annotations.String(s.UserId);
        annotations.Key("session_id");
        annotations.String(s.SessionId);
        annotations.Key("session_num");
        annotations.Int(s.SessionNumber);
        annotations.Key("platform");
        annotations.String("linux");
        annotations.Key("os_version");
        annotations.String(OsVersion());
        annotations.Key("build");
        annotations.String(s.Settings.Build);
        annotations.Key("sdk_version");
        annotations.String(c_SdkVersion);
        // Kept as bare members, to be spliced into every event.
        s.Annotations = annotations.Text().substr(1);
        s.Initialized = true;
    }

    bool GameAnalyticsClient::IsInitialized() const { return m_state->Initialized; }

    void GameAnalyticsClient::SetEnabledEventSubmission(bool enabled)
    {
        m_state->Channel.Notify("SetEnabledEventSubmission", [&] { return nlohmann::ordered_json{{"enabled", enabled}}; });
        m_state->SubmissionEnabled = enabled;
    }

    bool GameAnalyticsClient::IsEventSubmissionEnabled() const { return m_state->SubmissionEnabled; }

    void GameAnalyticsClient::NewProgressionEvent(ProgressionStatus status, std::string_view progression01,
                                                  std::string_view progression02, std::string_view progression03,
                                                  std::optional<int> score)
    {
        State& s = *m_state;
        std::string eventId = StatusName(status);
        for (std::string_view part : {progression01, progression02, progression03})
        {
            if (!part.empty())
                eventId.append(":").append(part);
        }
        s.Channel.Notify("NewProgressionEvent", [&] {
            nlohmann::ordered_json arguments{{"event_id", eventId}};
            if (score)
                arguments["score"] = *score;
            return arguments;
        });

        if (!s.Initialized)
        {
            Log::Warning(std::string(c_LogTag) + " progression event " + eventId + " dropped: not initialised");
            return;
        }
        if (progression01.empty() || (progression02.empty() && !progression03.empty()))
        {
            Log::Warning(std::string(c_LogTag) + " progression event " + eventId +
                         " rejected: its parts must be given in order, the first one always");
            return;
        }
        if (!s.SubmissionEnabled)
            return;

        if (!s.Channel.HasOutbox())
            return;
        JsonLineWriter& record = s.Channel.NewRecord();
        record.BeginObject();
        record.Key("category");
        record.String("progression");
        record.Key("event_id");
        record.String(eventId);
        if (score)
        {
            record.Key("score");
            record.Int(*score);
        }
        record.Members(s.Annotations);
        record.Key("client_ts");
        record.Int(ServiceChannel::UnixSeconds());
        record.EndObject();
        s.Channel.Send();
    }

    const std::string& GameAnalyticsClient::UserId() const { return m_state->UserId; }
    const std::string& GameAnalyticsClient::SessionId() const { return m_state->SessionId; }
    long long GameAnalyticsClient::SessionNumber() const { return m_state->SessionNumber; }
}
