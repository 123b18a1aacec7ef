#pragma once

#include "core/EventHandle.h"
#include "engine/math/Math.h"
#include "engine/math/Random.h"
#include "engine/scene/Object.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Enemy;

namespace spellsling
{
    /// How the bot plays: aim at the enemies, let them come, or press anywhere.
    enum class AutoplayPolicy
    {
        Win,
        Lose,
        Random
    };

    /// Reads "win", "lose" or "random".
    std::optional<AutoplayPolicy> ParseAutoplayPolicy(std::string_view text);

    /// What the bot saw of one level, from entering "game" to its end.
    struct AutoplayLevelResult
    {
        /// The saved level number when the level started.
        int Level = 0;
        bool Won = false;
        /// False when the bot gave up waiting for the level to end.
        bool Finished = false;
        /// Frames from entering "game" to the end. [Units: frames of 1/60 s]
        int Frames = 0;
        int Throws = 0;
        int Kills = 0;
    };

    /// A player made of code, for `spellsling autoplay`: it sees the game only as a player would
    /// (the screen's buttons where the canvas puts them, the enemies where the camera shows them)
    /// and acts only through the pointer queue, so every press goes through the same routing,
    /// aiming and throwing as a finger on the screen. It clicks the menu's launch button, throws at
    /// the enemies of the zone being played (by the policy), and clicks on through the success
    /// and failure screens until it has played its levels.
    ///
    /// Its own random choices come from a stream of its own, seeded once, so that it leaves the
    /// game's draws to the game and a seed replays a whole run.
    class AutoplayBot
    {
    public:
        /// Frames the bot waits for a level to end before it gives up. [Default: 5 minutes at 60 fps]
        static constexpr int c_PatienceFrames = 5 * 60 * 60;
        /// Frames between two throws. [Default: 12, a fast thumb]
        static constexpr int c_ThrowInterval = 12;
        /// Throws at one enemy without a kill before the bot turns to another. [Default: 6]
        static constexpr int c_ThrowsPerTarget = 6;
        /// Frames the bot waits for the last level's screen to come up. [Default: 10 s at 60 fps]
        static constexpr int c_ScreenPatienceFrames = 10 * 60;
        /// When, in a level, the bot opens the settings if it is asked to. [Default: 1 s at 60 fps]
        static constexpr int c_SettingsVisitFrame = 60;

        AutoplayBot(AutoplayPolicy policy, int levels, uint64_t seed);
        ~AutoplayBot();
        AutoplayBot(const AutoplayBot&) = delete;
        AutoplayBot& operator=(const AutoplayBot&) = delete;

        /// Listens to the running scene's state changes and enemy deaths.
        void Attach();
        /// Opens the settings once in every level, a little after it starts, and closes them again.
        void SetVisitSettings(bool visit) { m_visitSettings = visit; }
        /// Looks at the game and queues this frame's pointer input; call before every frame.
        void Tick();
        /// True once every level asked for has ended and its screen is up (or the bot gave up on one).
        bool Done() const;
        /// The levels played so far, the one in progress excluded.
        const std::vector<AutoplayLevelResult>& Results() const { return m_results; }
        /// One line for a finished level: "level 3: won in 41.2 s, 23 throws, 7 kills".
        static std::string Describe(const AutoplayLevelResult& result);

    private:
        void OnStateChanged(const std::string& state);
        void EndLevel(bool won, bool finished);
        /// Where the active, interactable button of that name is on the screen; false when none is.
        bool FindButton(std::string_view name, engine::Vector2& point) const;
        /// Clicks that button, one press and release at a time.
        void ClickButton(std::string_view name);
        void PlayGame();
        /// The living enemy of the zone being played to throw at next, or null.
        Enemy* PickTarget();
        /// Where the bot aims at `enemy` on the screen; false when it is not in view.
        bool AimPoint(Enemy& enemy, engine::Vector2& point) const;
        void Press(const engine::Vector2& point);
        uint32_t NextRandom();

        AutoplayPolicy m_policy;
        int m_levels;
        engine::Random::State m_random{};

        std::vector<AutoplayLevelResult> m_results;
        std::optional<AutoplayLevelResult> m_current;
        std::string m_state;
        /// When the state last changed.
        int m_stateFrame = 0;
        int m_frame = 0;
        int m_levelStartFrame = 0;
        int m_nextActionFrame = 0;
        /// A press is down and goes up next frame.
        bool m_pressed = false;
        engine::Vector2 m_pressPoint{0.0f};
        /// The enemy being thrown at, and the throws at it so far.
        engine::Ref<Enemy> m_target;
        int m_targetThrows = 0;
        /// Enemies the bot gave up on; it comes back to them when no other is left.
        std::vector<engine::Ref<Enemy>> m_skipped;
        bool m_gaveUp = false;
        bool m_visitSettings = false;
        /// The settings were opened in the level being played.
        bool m_settingsVisited = false;
        /// Every level is played and the last one's screen is up.
        bool m_finished = false;
        int m_levelEndFrame = 0;
        /// The level ended in this frame's state change; it is written up at the next tick, so
        /// that the death that ended it (announced after the change) still counts.
        bool m_endPending = false;
        bool m_endWon = false;

        Vexa::Core::EventHandle m_stateHandle;
        Vexa::Core::EventHandle m_deathHandle;
    };
}
