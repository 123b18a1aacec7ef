#pragma once

#include "engine/services/GameAnalyticsSettings.h"
#include "engine/services/ProgressionStatus.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine
{
    /// Client of the GameAnalytics service: the collector's event objects, each with the default
    /// annotations (the field table is in GameAnalyticsClient.cpp).
    ///
    /// A session is framed as the collector expects: a "user" event opens it before its first
    /// progression event, a "session_end" event with the session's length in seconds closes it when
    /// the client goes away. A session the game never closed (it was killed) is closed at the next
    /// `Initialize`, with the time of its last event. Nothing is written while submission is off, so
    /// a session without events leaves no record at all.
    ///
    /// Records go to `analytics/game_analytics.jsonl` under the data folder, one per line, for the
    /// delivery client to send. The user id, the session count and the open session persist in
    /// `analytics/game_analytics.ids.json`. Starts inline; main thread only.
    class GameAnalyticsClient
    {
    public:
        /// The service's id, which names its files.
        static constexpr std::string_view c_ServiceId = "game_analytics";

        /// An empty data folder keeps the ids for this run and writes no outbox.
        explicit GameAnalyticsClient(const std::filesystem::path& dataFolder);
        ~GameAnalyticsClient();
        GameAnalyticsClient(const GameAnalyticsClient&) = delete;
        GameAnalyticsClient& operator=(const GameAnalyticsClient&) = delete;

        /// Starts a session: reads or creates the user id, counts the session and draws its id; closes
        /// the session a killed run left open.
        /// A second call keeps the running session.
        void Initialize(GameAnalyticsSettings settings);
        /// True once `Initialize` has run.
        bool IsInitialized() const;

        /// Switches event submission; events sent while it is off are dropped. [Default: on]
        void SetEnabledEventSubmission(bool enabled);
        bool IsEventSubmissionEnabled() const;

        /// Closes the running session with its length; later events open a new one. The destructor
        /// calls it.
        void EndSession();

        /// Sends a progression event of one to three parts; a later part needs the ones before it.
        void NewProgressionEvent(ProgressionStatus status, std::string_view progression01,
                                 std::string_view progression02 = {}, std::string_view progression03 = {},
                                 std::optional<int> score = std::nullopt);

        /// The install's user id (empty before `Initialize`).
        const std::string& UserId() const;
        /// This session's id (empty before `Initialize`).
        const std::string& SessionId() const;
        /// How many sessions this install has started, this one included (0 before `Initialize`).
        long long SessionNumber() const;

    private:
        struct State;
        std::unique_ptr<State> m_state;
    };
}
