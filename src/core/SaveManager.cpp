#include "core/SaveManager.h"

#include "engine/prefs/PreferenceStore.h"
#include "engine/prefs/Prefs.h"

#include "engine/log/Log.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <type_traits>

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

        using StoredType = engine::PreferenceStore::Type;

        const char* TypeName(StoredType type)
        {
            switch (type)
            {
            case StoredType::Int: return "an int";
            case StoredType::Float: return "a float";
            case StoredType::String: return "text";
            }
            return "a value";
        }
    }

    bool SaveManager::KeepsStoredValue(std::string_view id, bool wantsText)
    {
        // A value the store cannot give as asked is a player's data all the same: it is read as the
        // default and left in place until the game writes that key on purpose.
        engine::PreferenceStore& store = Store();
        const std::optional<StoredType> type = store.TypeOf(id);
        std::string problem;
        if (store.IsUnreadable(id))
            problem = "cannot be read";
        else if (type && wantsText && *type != StoredType::String)
            problem = std::string("holds ") + TypeName(*type) + " where text is expected";
        else if (type && !wantsText && *type == StoredType::String)
            problem = "holds text where a number is expected";
        else
            return false;
        if (m_reported.insert(std::string(id)).second)
            engine::Log::Warning("[SaveManager] \"" + std::string(id) + "\" " + problem +
                                 "; its default is used and the stored value is kept until the game writes it");
        return true;
    }

    template <class T>
    T SaveManager::ReadOrStoreDefault(std::string_view id, T defaultValue)
    {
        // A missing key gets `defaultValue` written, so the first read makes the default permanent.
        engine::PreferenceStore& store = Store();
        if (KeepsStoredValue(id, std::is_same_v<T, std::string_view>))
            return defaultValue;
        if (store.HasKey(id))
            return Read(store, id, defaultValue);
        Put(store, id, defaultValue);
        return defaultValue;
    }

    void SaveManager::Start()
    {
        engine::PreferenceStore& store = Store();
        const std::optional<StoredType> version = store.TypeOf("v");
        // A version that reads as text is the save's own: a different one clears the store, as a
        // build that changes the version asks. So does a fresh install, where "v" is missing and
        // the file held nothing (keys that other code wrote since the start go with the clear).
        if (version == StoredType::String || (!version && !store.IsUnreadable("v") && store.WasEmptyAtOpen()))
        {
            if (store.GetString("v", {}) != m_saveVersion)
                ClearSave();
            return;
        }
        // Otherwise the store holds a player's data that no readable version vouches for: it is
        // cleared as an unknown version would be, but only once a copy of it is kept.
        const std::string reason =
            version ? std::string("the save version \"v\" holds ") + TypeName(*version) + " instead of text"
            : store.IsUnreadable("v") ? std::string("the save version \"v\" cannot be read")
                                      : std::string("the save version \"v\" is missing from a store that holds other keys");
        if (!store.KeepCopy(reason + ", so the store is cleared"))
        {
            engine::Log::Error("[SaveManager] " + reason + " and no copy of the store could be kept; it is not cleared");
            return;
        }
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
        // A row that cannot be read gives the default and stays.
        engine::PreferenceStore& store = Store();
        if (store.IsUnreadable(id))
        {
            KeepsStoredValue(id, false);
            return defaultValue;
        }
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
