#include "engine/services/GameAnalyticsClient.h"

#include "engine/log/Log.h"
#include "engine/services/internal/ServiceChannel.h"

#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <utility>

// The collector's event objects, as its reference for the collection endpoint
// (https://docs.gameanalytics.com/integrations/api/event-types, POST /v2/<game key>/events)
// asks for them. Every event carries the default annotations:
//
// | field       | type    | required | what we write                                              |
// |-------------|---------|----------|------------------------------------------------------------|
// | v           | integer | yes      | 2, the collector's event version                           |
// | user_id     | string  | yes      | the install's id, the same across launches                 |
// | client_ts   | integer | yes      | Unix time in seconds when the event was made               |
// | sdk_version | string  | yes      | "rest api v2"                                              |
// | os_version  | string  | yes      | "linux " and the kernel's numeric version ("linux 6.1.0")  |
// | manufacturer| string  | yes      | the machine's vendor, "unknown" where not found            |
// | device      | string  | yes      | the machine's model, "unknown" where not found             |
// | platform    | string  | yes      | "linux"                                                    |
// | session_id  | string  | yes      | a lowercase version-4 UUID per session                     |
// | session_num | integer | yes      | the install's session count, this one included             |
// | build       | string  | no       | the game's build                                           |
//
// and the fields of its category:
//
// | category    | fields                                                                     |
// |-------------|----------------------------------------------------------------------------|
// | user        | none: it opens the session                                                 |
// | session_end | length (integer, seconds since the session opened)                          |
// | progression | event_id "Start|Complete|Fail:part1[:part2[:part3]]", score (integer, opt.) |

namespace engine
{
    namespace
    {
        constexpr const char* c_LogTag = "[GameAnalytics]";
        constexpr const char* c_SdkVersion = "rest api v2";
        constexpr int c_ApiVersion = 2;
        constexpr const char* c_OpenSessionField = "open_session";
        constexpr const char* c_Unknown = "unknown";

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

        // The firmware's description of the machine, trimmed to the collector's short strings;
        // virtual machines and containers often have none.
        std::string MachineField(const char* file)
        {
            std::ifstream in(std::string("/sys/class/dmi/id/") + file);
            std::string value;
            std::getline(in, value);
            auto blank = [](unsigned char c) { return c <= ' ' || c >= 0x7F; };
            value.erase(std::remove_if(value.begin(), value.end(), [&](char c) { return blank(c) && c != ' '; }),
                        value.end());
            while (!value.empty() && value.back() == ' ')
                value.pop_back();
            while (!value.empty() && value.front() == ' ')
                value.erase(value.begin());
            if (value.size() > 30)
                value.resize(30);
            return value.empty() ? c_Unknown : value;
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

        /// The time of a session's latest event, kept in a small file that is rewritten in place
        /// (one write, no rename), so that a session the game never closed can be closed at the
        /// next start with the length it really had.
        class SessionClock
        {
        public:
            explicit SessionClock(std::filesystem::path path) : m_path(std::move(path)) {}
            ~SessionClock()
            {
                if (m_fd >= 0)
                    ::close(m_fd);
            }
            SessionClock(const SessionClock&) = delete;
            SessionClock& operator=(const SessionClock&) = delete;

            void Mark(std::int64_t seconds)
            {
                if (m_path.empty())
                    return;
                if (m_fd < 0)
                    m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                if (m_fd < 0)
                    return;
                // Fixed width, so that every mark overwrites the whole of the last one.
                char text[21] = {};
                std::fill(text, text + 20, ' ');
                std::to_chars(text, text + 20, seconds);
                text[20] = '\n';
                [[maybe_unused]] ssize_t written = ::pwrite(m_fd, text, sizeof text, 0);
            }

            /// The last mark, or `fallback` when there is none to read.
            std::int64_t Read(std::int64_t fallback) const
            {
                std::ifstream in(m_path);
                std::int64_t seconds = 0;
                if (in >> seconds)
                    return seconds;
                return fallback;
            }

        private:
            std::filesystem::path m_path;
            int m_fd = -1;
        };

        std::filesystem::path SessionClockPath(const std::filesystem::path& dataFolder)
        {
            if (dataFolder.empty())
                return {};
            return dataFolder / "analytics" / (std::string(GameAnalyticsClient::c_ServiceId) + ".session");
        }
    }

    struct GameAnalyticsClient::State
    {
        explicit State(const std::filesystem::path& dataFolder)
            : Channel(dataFolder, c_ServiceId, c_LogTag), Clock(SessionClockPath(dataFolder))
        {
            // Room for a status and three progression parts of a usual length.
            constexpr size_t c_EventIdRoom = 96;
            EventId.reserve(c_EventIdRoom);
        }

        ServiceChannel Channel;
        SessionClock Clock;
        GameAnalyticsSettings Settings;
        bool Initialized = false;
        bool SubmissionEnabled = true;
        std::string UserId;
        std::string OsVersion;
        std::string Manufacturer;
        std::string Device;

        // The running session; it opens with its first written event.
        bool SessionOpen = false;
        std::string SessionId;
        long long SessionNumber = 0;
        std::int64_t SessionStart = 0;
        // The annotations every event of the session carries, written once per session.
        std::string Annotations;
        // A progression event's id, the room kept from one event to the next.
        std::string EventId;

        void BuildAnnotations()
        {
            JsonLineWriter annotations;
            annotations.BeginObject();
            annotations.Key("v");
            annotations.Int(c_ApiVersion);
            annotations.Key("user_id");
            annotations.String(UserId);
            annotations.Key("session_id");
            annotations.String(SessionId);
            annotations.Key("session_num");
            annotations.Int(SessionNumber);
            annotations.Key("platform");
            annotations.String("linux");
            annotations.Key("os_version");
            annotations.String(OsVersion);
            annotations.Key("manufacturer");
            annotations.String(Manufacturer);
            annotations.Key("device");
            annotations.String(Device);
            annotations.Key("build");
            annotations.String(Settings.Build);
            annotations.Key("sdk_version");
            annotations.String(c_SdkVersion);
            // Kept as bare members, to be spliced into every event.
            Annotations = annotations.Text().substr(1);
        }

        void WriteSessionEnd(std::int64_t clientTs, std::int64_t length)
        {
            JsonLineWriter& record = Channel.NewRecord();
            record.BeginObject();
            record.Key("category");
            record.String("session_end");
            record.Key("length");
            record.Int(std::max<std::int64_t>(0, length));
            record.Members(Annotations);
            record.Key("client_ts");
            record.Int(clientTs);
            record.EndObject();
            Channel.Send();
        }

        // A session that a killed run left open is closed with the time of its last event.
        void CloseLeftOverSession()
        {
            const nlohmann::json* open = Channel.Ids().Find(c_OpenSessionField);
            if (!open)
                return;
            bool valid = open->is_object() && (*open)["session_id"].is_string() &&
                         (*open)["session_num"].is_number_integer() && (*open)["start"].is_number_integer();
            if (valid && Channel.HasOutbox())
            {
                std::int64_t start = (*open)["start"].get<std::int64_t>();
                SessionId = (*open)["session_id"].get<std::string>();
                SessionNumber = (*open)["session_num"].get<long long>();
                std::int64_t last = std::max(start, Clock.Read(start));
                BuildAnnotations();
                WriteSessionEnd(last, last - start);
            }
            else if (!valid)
            {
                Log::Warning(std::string(c_LogTag) + " analytics/game_analytics.ids.json: field '" +
                             c_OpenSessionField + "' is not a session; it is dropped");
            }
            Channel.Ids().Erase(c_OpenSessionField);
        }

        void DrawSession()
        {
            SessionNumber = Channel.Ids().NextCount("session_num");
            SessionId = NewSessionId();
            BuildAnnotations();
            // Stored when the session opens, with its first event, which may come in the middle of
            // play: made ready now.
            Channel.Ids().Prepare(c_OpenSessionField,
                                  {{"session_id", SessionId}, {"session_num", SessionNumber}, {"start", SessionStart}});
        }

        void OpenSession()
        {
            SessionOpen = true;
            Channel.Ids().CommitPrepared();
            Clock.Mark(SessionStart);

            JsonLineWriter& record = Channel.NewRecord();
            record.BeginObject();
            record.Key("category");
            record.String("user");
            record.Members(Annotations);
            record.Key("client_ts");
            record.Int(SessionStart);
            record.EndObject();
            Channel.Send();
        }
    };

    GameAnalyticsClient::GameAnalyticsClient(const std::filesystem::path& dataFolder)
        : m_state(std::make_unique<State>(dataFolder))
    {
    }

    GameAnalyticsClient::~GameAnalyticsClient() { EndSession(); }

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
        s.OsVersion = OsVersion();
        s.Manufacturer = MachineField("sys_vendor");
        s.Device = MachineField("product_name");
        s.CloseLeftOverSession();
        // The session counts from the start; its "user" event is written with its first event.
        s.SessionStart = ServiceChannel::UnixSeconds();
        s.DrawSession();
        s.Initialized = true;
    }

    bool GameAnalyticsClient::IsInitialized() const { return m_state->Initialized; }

    void GameAnalyticsClient::EndSession()
    {
        State& s = *m_state;
        if (!s.SessionOpen)
            return;
        s.SessionOpen = false;
        std::int64_t now = ServiceChannel::UnixSeconds();
        s.WriteSessionEnd(now, now - s.SessionStart);
        s.Channel.Ids().Erase(c_OpenSessionField);
        // A later event opens a new session, drawn then.
        s.SessionId.clear();
    }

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
        std::string& eventId = s.EventId;
        eventId.assign(StatusName(status));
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
        std::int64_t now = ServiceChannel::UnixSeconds();
        if (!s.SessionOpen)
        {
            if (s.SessionId.empty())
            {
                s.SessionStart = now;
                s.DrawSession();
            }
            s.OpenSession();
        }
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
        record.Int(now);
        record.EndObject();
        s.Channel.Send();
        s.Clock.Mark(now);
    }

    const std::string& GameAnalyticsClient::UserId() const { return m_state->UserId; }
    const std::string& GameAnalyticsClient::SessionId() const { return m_state->SessionId; }
    long long GameAnalyticsClient::SessionNumber() const { return m_state->SessionNumber; }
}
