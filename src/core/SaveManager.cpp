#include "core/SaveManager.h"

#include "engine/prefs/PreferenceStore.h"
#include "engine/prefs/Prefs.h"

#include <algorithm>
#include <limits>

namespace Vexa::Core
{
    namespace
    {
        engine::PreferenceStore& Store() { return engine::Prefs::Store(); }

        // Every write goes through these, so that each one is announced.
        void Put(engine::PreferenceStore& store, std::string_view id, int value)
        {
            store.SetInt(id, value);
            SaveManager::OnWrite.Invoke(SaveManager::Write{id, value});
        }
        void Put(engine::PreferenceStore& store, std::string_view id, float value)
        {
            store.SetFloat(id, value);
            SaveManager::OnWrite.Invoke(SaveManager::Write{id, value});
        }
        void Put(engine::PreferenceStore& store, std::string_view id, std::string_view value)
        {
            store.SetString(id, value);
            SaveManager::OnWrite.Invoke(SaveManager::Write{id, value});
        }

        int Read(const engine::PreferenceStore& store, std::string_view id, int fallback)
        {
            return store.GetInt(id, fallback);
        }
        float Read(const engine::PreferenceStore& store, std::string_view id, float fallback)
        {
            return store.GetFloat(id, fallback);
        }
        std::string_view Read(const engine::PreferenceStore& store, std::string_view id, std::string_view fallback)
        {
            return store.GetString(id, fallback);
        }

        /// The stored value of `id`; a missing key gets `defaultValue` written, so the first read
        /// makes the default permanent.
        template <class T>
        T ReadOrStoreDefault(std::string_view id, T defaultValue)
        {
            engine::PreferenceStore& store = Store();
            if (store.HasKey(id))
                return Read(store, id, defaultValue);
            Put(store, id, defaultValue);
            return defaultValue;
        }
    }

    void SaveManager::Start()
    {
        // A missing "v" reads as empty and is not written: a fresh install always clears.
        if (Store().GetString("v", {}) != m_saveVersion)
            ClearSave();
    }

    // ---- Access by key ---------------------------------------------------------------------

    int SaveManager::GetInt(std::string_view id, int defaultValue) { return ReadOrStoreDefault(id, defaultValue); }
    void SaveManager::SetInt(std::string_view id, int value) { Put(Store(), id, value); }

    float SaveManager::GetFloat(std::string_view id, float defaultValue) { return ReadOrStoreDefault(id, defaultValue); }
    void SaveManager::SetFloat(std::string_view id, float value) { Put(Store(), id, value); }

    std::string SaveManager::GetString(std::string_view id, std::string_view defaultValue)
    {
        return std::string(ReadOrStoreDefault(id, defaultValue));
    }
    void SaveManager::SetString(std::string_view id, std::string_view value) { Put(Store(), id, value); }

    bool SaveManager::GetBool(std::string_view id, bool defaultValue)
    {
        // Only a stored 1 is true: 0, 2, -1 and a key holding text all read as false, whatever the
        // default, which only matters for a missing key.
        engine::PreferenceStore& store = Store();
        if (store.HasKey(id))
            return store.GetInt(id, 0) == 1;
        Put(store, id, defaultValue ? 1 : 0);
        return defaultValue;
    }
    void SaveManager::SetBool(std::string_view id, bool value) { Put(Store(), id, value ? 1 : 0); }

    // ---- Named keys ------------------------------------------------------------------------

    int SaveManager::GetLevel() { return GetInt(c_LevelSave, 1); }
    void SaveManager::SetLevel(int level) { SetInt(c_LevelSave, level); }
    void SaveManager::GoToNextLevel()
    {
        // The number stops at its largest value rather than wrapping round to a negative one.
        const int level = GetLevel();
        SetLevel(level < std::numeric_limits<int>::max() ? level + 1 : level);
    }
    void SaveManager::GoToPrevLevel() { SetLevel(std::max(GetLevel() - 1, 1)); }
    void SaveManager::ForceLevel(int level) { SetLevel(level); }

    int SaveManager::GetLevelTries() { return GetInt(c_LevelTries, 0); }
    void SaveManager::AddLevelTry() { SetInt(c_LevelTries, GetInt(c_LevelTries, 0) + 1); }
    void SaveManager::ResetLevelTries() { SetInt(c_LevelTries, 0); }

    void SaveManager::CountNewGame() { SetInt(c_GameCount, GetInt(c_GameCount, 0) + 1); }
    int SaveManager::GetGameCount() { return GetInt(c_GameCount, 0); }
    void SaveManager::SetGameCount(int gameCount) { SetInt(c_GameCount, gameCount); }

    int SaveManager::GetLastScore() { return GetInt(c_LastScore, 0); }
    void SaveManager::SetLastScore(int lastScore) { SetInt(c_LastScore, lastScore); }
    int SaveManager::GetHighScore() { return GetInt(c_HighScore, 0); }
    void SaveManager::SetHighScore(int highScore) { SetInt(c_HighScore, highScore); }

    std::string SaveManager::GetPlayerName() { return GetString(c_PlayerName, "Player"); }
    void SaveManager::SetPlayerName(std::string_view playerName) { SetString(c_PlayerName, playerName); }

    bool SaveManager::GetSoundEnabled() { return GetBool(c_SoundEnabled, true); }
    void SaveManager::SetSoundEnabled(bool enabled) { SetBool(c_SoundEnabled, enabled); }
    bool SaveManager::GetHapticsEnabled() { return GetBool(c_HapticsEnabled, true); }
    void SaveManager::SetHapticsEnabled(bool enabled) { SetBool(c_HapticsEnabled, enabled); }

    // ---- Whole store -----------------------------------------------------------------------

    void SaveManager::ClearSave()
    {
        engine::PreferenceStore& store = Store();
        store.DeleteAll();
        Put(store, "v", std::string_view(m_saveVersion));
    }

    void SaveManager::ForceSave() { Store().Save(); }
}
