/*
 * Turns level starts and ends into GameAnalytics progression events. Both logging methods only
 * choose a status and pass their values to `SendProgression`, which packs them and calls the
 * client. `Setup` initialises the client and reports ready before it returns, so the callback runs
 * inside the caller's own call.
 */
#include "analytics/GameAnalyticsEngine.h"

#include <array>

namespace Torvel::Analytics::GameAnalytics
{
    GameAnalyticsEngine::GameAnalyticsEngine(const AnalyticsConfig& config)
        : m_settings(config.GameAnalytics), m_client(config.DataFolder)
    {
    }

    void GameAnalyticsEngine::Setup(Consent, InitializationCallback onInitializationComplete)
    {
        // Consent is the hub's to apply, right after this reports ready.
        m_client.Initialize(m_settings);
        if (onInitializationComplete)
            onInitializationComplete(c_Id);
    }

    void GameAnalyticsEngine::OnResume() {}

    void GameAnalyticsEngine::SetAnalyticsConsent(Consent consent)
    {
        m_client.SetEnabledEventSubmission(AllowsCollection(consent));
    }

    void GameAnalyticsEngine::LogLevelStart(std::string_view world, std::string_view level, std::string_view sublevel)
    {
        // A start has no score, so an absent one is passed rather than 0.
        SendProgression(engine::ProgressionStatus::Start, world, level, sublevel, std::nullopt);
    }

    void GameAnalyticsEngine::LogLevelEnd(bool success, std::string_view world, std::string_view level,
                                          std::string_view sublevel, std::optional<int> score)
    {
        SendProgression(success ? engine::ProgressionStatus::Complete : engine::ProgressionStatus::Fail, world, level,
                        sublevel, score);
    }

    void GameAnalyticsEngine::SendProgression(engine::ProgressionStatus status, std::string_view world,
                                              std::string_view level, std::string_view sublevel,
                                              std::optional<int> score)
    {
        // The given values close up into the first parts: a missing world makes the level the first.
        std::array<std::string_view, 3> parts{};
        // Both the number of values kept and the next free slot; three values are tried, so it
        // never passes the end of `parts`.
        size_t count = 0;
        // With no world, level "4" and sublevel "2", the parts become "4", "2" and an empty view.
        for (std::string_view part : {world, level, sublevel})
        {
            if (!part.empty())
                parts[count++] = part;
        }
        // With no values given at all, no event is sent, whatever the status or score.
        if (count == 0)
            return;
        m_client.NewProgressionEvent(status, parts[0], parts[1], parts[2], score);
    }
}
