#pragma once

#include "core/Event.h"
#include "core/SingletonMB.h"

#include <set>
#include <string>
#include <string_view>
#include <variant>

namespace Vexa::Core
{
    /// The game's progress and settings between runs. It keeps nothing itself: every read and write
    /// goes straight to the engine's preference store (`engine::Prefs::Store()`). A read of a
    /// missing key writes its default, so a first read makes the default permanent. Before the
    /// first frame the stored save version "v" is compared with `m_saveVersion`; a difference wipes
    /// the whole store.
    ///
    /// Booleans are stored as ints: true as 1, false as 0, and only a stored 1 reads as true.
    class SaveManager : public SingletonMB<SaveManager>
    {
    public:
        /// One value written to the store: its key and what was written (a bool as its int).
        struct Write
        {
            std::string_view Key;
            std::variant<int, float, std::string_view> Value;
        };
        /// Raised after every write to the store, defaults written by a first read included.
        static inline Event<const Write&> OnWrite;

        static constexpr std::string_view c_LevelSave = "Level";
        static constexpr std::string_view c_LevelTries = "LevelTries";
        static constexpr std::string_view c_GameCount = "GameCount";
        static constexpr std::string_view c_LastScore = "LastScore";
        static constexpr std::string_view c_HighScore = "HighScore";
        static constexpr std::string_view c_PlayerName = "PlayerName";
        static constexpr std::string_view c_SoundEnabled = "SoundEnabled";
        static constexpr std::string_view c_HapticsEnabled = "HapticsEnabled";

        /// The save version check, before the first frame.
        void Start() override;

        /// The stored int, or `defaultValue` after writing it when the key is missing.
        int GetInt(std::string_view id, int defaultValue);
        /// Writes an int under `id`.
        void SetInt(std::string_view id, int value);
        /// The stored float, or `defaultValue` after writing it when the key is missing.
        float GetFloat(std::string_view id, float defaultValue);
        /// Writes a float under `id`.
        void SetFloat(std::string_view id, float value);
        /// The stored string, or `defaultValue` after writing it when the key is missing.
        std::string GetString(std::string_view id, std::string_view defaultValue);
        /// Writes a string under `id`.
        void SetString(std::string_view id, std::string_view value);
        /// True exactly when the stored int is 1; a missing key gets `defaultValue` written as 1 or 0.
        bool GetBool(std::string_view id, bool defaultValue);
        /// Writes 1 for true, 0 for false.
        void SetBool(std::string_view id, bool value);

        /// The level number, counted from 1. [Default: 1]
        int GetLevel();
        /// Stores any level number (no clamping).
        void SetLevel(int level);
        /// One level on; the number stops at the largest int.
        void GoToNextLevel();
        /// One level back, never below 1.
        void GoToPrevLevel();
        /// Same as `SetLevel`.
        void ForceLevel(int level);

        /// Tries of the current level. [Default: 0]
        int GetLevelTries();
        /// Counts one more try.
        void AddLevelTry();
        /// Back to 0 tries.
        void ResetLevelTries();

        /// Counts one more game played.
        void CountNewGame();
        /// Games played. [Default: 0]
        int GetGameCount();
        /// Stores the number of games played.
        void SetGameCount(int gameCount);

        /// Score of the last game. [Default: 0]
        int GetLastScore();
        /// Stores the score of the last game.
        void SetLastScore(int lastScore);
        /// The high score; `SetHighScore` writes without comparing.
        int GetHighScore();
        /// Stores the high score as given.
        void SetHighScore(int highScore);

        /// The player's name. [Default: "Player"]
        std::string GetPlayerName();
        /// Stores the player's name.
        void SetPlayerName(std::string_view playerName);

        /// Whether sound is on. [Default: true]
        bool GetSoundEnabled();
        /// Stores the sound switch as 1 or 0.
        void SetSoundEnabled(bool enabled);
        /// Whether haptic feedback is on. [Default: true]
        bool GetHapticsEnabled();
        /// Stores the haptics switch as 1 or 0.
        void SetHapticsEnabled(bool enabled);

        /// Deletes every key of the store (not only the keys above), then writes the save version.
        void ClearSave();
        /// Asks the store to write everything to its file now.
        void ForceSave();

        template <class B>
        static void Reflect(engine::TypeBuilder<B>& b)
        {
            SingletonMB<SaveManager>::Reflect(b);
            b.Field("m_saveVersion", &SaveManager::m_saveVersion);
            b.Field("m_clearSave", &SaveManager::m_clearSave);
        }

    private:
        template <class T>
        T ReadOrStoreDefault(std::string_view id, T defaultValue);
        /// True (after one warning per key and run) when `id` holds a value that a read cannot
        /// take: a row that cannot be read, or text where a number is wanted (`wantsText` false)
        /// or the other way round. Such a value is left in place.
        bool KeepsStoredValue(std::string_view id, bool wantsText);

        /// Keys already warned about in this run, so that a value read every frame is reported once.
        std::set<std::string, std::less<>> m_reported;
        /// Save version of this build ("Usefull to force a save reset in builds"). [Default: "1.0"]
        std::string m_saveVersion = "1.0";
        /// "Clear save on play in editor mode": an editor matter, never read at run time.
        /// [Default: false]
        bool m_clearSave = false;
    };
}
