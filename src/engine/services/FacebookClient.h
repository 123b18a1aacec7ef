#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace engine
{
    /// A parameter value of an app event; the service keeps its type (string, boolean, integer).
    using AppEventValue = std::variant<std::string, bool, int>;
    /// The parameters of an app event, written in this order.
    using AppEventParameters = std::vector<std::pair<std::string, AppEventValue>>;

    /// Client of Facebook app events: app activations and app events, each written as one request
    /// body of the service's app events endpoint (`CUSTOM_APP_EVENTS` with the tracking flags, the
    /// install's `anon_id`, `advertiser_id` while its collection is on, and one custom event with
    /// `_eventName`, `_logTime` in Unix seconds, `_valueToSum` when given and the parameters as its
    /// members, with their types). The field table is in FacebookClient.cpp.
    ///
    /// Initialisation is asynchronous: its completion handler runs on a later frame, from
    /// `ServiceDispatcher::Pump`, on the main thread. Records go to
    /// `analytics/facebook_analytics.jsonl` under the data folder, ids to
    /// `analytics/facebook_analytics.ids.json`. A client destroyed before its completion never runs
    /// the handler.
    class FacebookClient
    {
    public:
        /// The service's id, which names its files.
        static constexpr std::string_view c_ServiceId = "facebook_analytics";
        /// The app event an activation is written as.
        static constexpr std::string_view c_EventActivatedApp = "fb_mobile_activate_app";

        /// An empty data folder keeps the ids for this run and writes no outbox.
        explicit FacebookClient(const std::filesystem::path& dataFolder);
        ~FacebookClient();
        FacebookClient(const FacebookClient&) = delete;
        FacebookClient& operator=(const FacebookClient&) = delete;

        /// True once an initialisation has completed successfully.
        bool IsInitialized() const;
        /// Starts initialisation; `onInitComplete` (may be empty) runs on a later frame, whether or not
        /// it succeeded: ask `IsInitialized` there.
        void Init(std::function<void()> onInitComplete);

        /// Reports that the app came to the foreground (the event "fb_mobile_activate_app").
        void ActivateApp();
        /// Switches the collection of the advertiser id into the events. [Default: on]
        void SetAdvertiserIdCollectionEnabled(bool enabled);
        bool IsAdvertiserIdCollectionEnabled() const;
        /// Sends an app event with an optional value to sum and its parameters.
        void LogAppEvent(std::string_view logEvent, std::optional<float> valueToSum,
                         const AppEventParameters& parameters);

        /// The install's anonymous id (empty before the first initialisation starts).
        const std::string& AnonymousId() const;

    private:
        struct State;
        void Send(std::string_view logEvent, std::optional<float> valueToSum, const AppEventParameters& parameters);

        std::shared_ptr<State> m_state;
    };
}
