#pragma once

#include "engine/services/DependencyStatus.h"
#include "engine/services/FirebaseApp.h"
#include "engine/services/FirebaseParameter.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace engine
{
    /// Client of Firebase Analytics: events with ordered string or 64-bit integer parameters, written
    /// in the measurement format (`app_instance_id`, `timestamp_micros`, `events` holding one
    /// `{name, params}`; `params` adds the session's `session_id` and `engagement_time_msec` after
    /// the event's own). The field table is in FirebaseClient.cpp.
    ///
    /// Nothing is usable before the asynchronous dependency check has yielded `Available`: its
    /// continuation runs on a later frame, from `ServiceDispatcher::Pump`, on the main thread. Events
    /// logged before then, or while collection is off, are dropped. Records go to
    /// `analytics/firebase_analytics.jsonl` under the data folder, the app-instance id to
    /// `analytics/firebase_analytics.ids.json`.
    class FirebaseClient
    {
    public:
        /// The service's id, which names its files.
        static constexpr std::string_view c_ServiceId = "firebase_analytics";
        /// The client's predefined name of the level-start event.
        static constexpr std::string_view c_EventLevelStart = "level_start";
        /// The client's predefined name of the level-end event.
        static constexpr std::string_view c_EventLevelEnd = "level_end";
        /// The client's predefined name of the level-name parameter.
        static constexpr std::string_view c_ParameterLevelName = "level_name";

        using DependencyContinuation = std::function<void(DependencyStatus)>;

        /// An empty data folder keeps the ids for this run and writes no outbox.
        explicit FirebaseClient(const std::filesystem::path& dataFolder);
        ~FirebaseClient();
        FirebaseClient(const FirebaseClient&) = delete;
        FirebaseClient& operator=(const FirebaseClient&) = delete;

        /// Checks, and where possible fixes, what the client needs; `continuation` gets the status on a
        /// later frame. A client destroyed before then never runs it.
        void CheckAndFixDependenciesAsync(DependencyContinuation continuation);
        /// The default app, or null while the dependencies have not been found available.
        const FirebaseApp* DefaultInstance() const;

        /// Switches analytics collection; events logged while it is off are dropped. [Default: on]
        void SetAnalyticsCollectionEnabled(bool enabled);
        bool IsAnalyticsCollectionEnabled() const;
        /// Logs an event with its parameters, in order.
        void LogEvent(std::string_view name, std::span<const FirebaseParameter> parameters);

        /// The install's app-instance id (empty before the dependencies are available).
        const std::string& AppInstanceId() const;

    private:
        struct State;
        std::shared_ptr<State> m_state;
    };
}
