#pragma once

#include "engine/prefs/PreferenceValue.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine
{
    class PreferenceFile;

    /// The game's small key-value store for progress and settings, kept in `prefs.sqlite` in the data
    /// folder.
    ///
    /// Reads come from an in-memory copy loaded at open, so they never touch the disk and never
    /// allocate. Every write updates that copy and is committed to the file before it returns, so a
    /// killed process loses nothing it was told was written. A damaged file is moved aside and a fresh
    /// store begins; a data folder that cannot be written leaves the store working in memory only.
    /// A file that can be read but not written (a read-only file or folder, a full disk) is read,
    /// and the game goes on with what it held while changes stay in memory; a row that cannot be
    /// read is logged and left in the file until its key is written.
    /// Problems are reported on engine::Log as errors; no call throws or crashes.
    ///
    /// Reading a key as another type than it was stored with: an int read as float is converted; a
    /// float read as int is rounded to the nearest int and clamped to the int range; a string is never
    /// parsed as a number and a number is never formatted as a string, so those reads give the default.
    ///
    /// One thread only (the game's main thread).
    class PreferenceStore
    {
    public:
        /// Name of the store's file inside the data folder.
        static constexpr std::string_view c_FileName = "prefs.sqlite";

        /// Opens or creates `prefs.sqlite` in `dataFolder`, creating the folder when needed.
        static PreferenceStore Open(const std::filesystem::path& dataFolder);
        /// A store without a file, for tests and tools that need one but must not touch the disk.
        static PreferenceStore OpenInMemory();

        PreferenceStore(PreferenceStore&& other) noexcept;
        PreferenceStore& operator=(PreferenceStore&& other) noexcept;
        PreferenceStore(const PreferenceStore&) = delete;
        PreferenceStore& operator=(const PreferenceStore&) = delete;
        ~PreferenceStore();

        /// The type a value is stored with.
        enum class Type
        {
            Int,
            Float,
            String,
        };

        /// True when a value of any type is stored under `key`.
        bool HasKey(std::string_view key) const;
        /// The type of the value under `key`, or nothing when there is none.
        std::optional<Type> TypeOf(std::string_view key) const;
        /// True when the file holds a row for `key` that could not be read (see the class notes).
        bool IsUnreadable(std::string_view key) const;
        /// True when the file held no row at all when the store was opened (a fresh install).
        bool WasEmptyAtOpen() const { return m_emptyAtOpen; }
        /// The int stored under `key`, or `defaultValue` when there is none. Never writes.
        int GetInt(std::string_view key, int defaultValue = 0) const;
        /// The float stored under `key`, or `defaultValue` when there is none. Never writes.
        float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
        /// The string stored under `key`, or `defaultValue` when there is none. Never writes.
        /// The view stays valid until `key` is written or deleted, or the store goes away.
        std::string_view GetString(std::string_view key, std::string_view defaultValue = {}) const;

        /// Stores an int under `key`, replacing any value of any type.
        void SetInt(std::string_view key, int value);
        /// Stores a float under `key`. NaN cannot be stored: it is refused with an error.
        void SetFloat(std::string_view key, float value);
        /// Stores a string under `key`.
        void SetString(std::string_view key, std::string_view value);
        /// Removes `key`; nothing happens when it is not there.
        void DeleteKey(std::string_view key);
        /// Removes every key.
        void DeleteAll();
        /// Folds the write-ahead log into the database file, so that the file alone holds everything.
        /// Writes are already safe without it; this is for moments such as the game going to the
        /// background.
        void Save();

        /// Writes a copy of the file beside it as `prefs.sqlite.corrupt-<UTC stamp>`, before the
        /// game clears a store it cannot trust; `reason` goes into the log line. True when the copy
        /// was made, or when clearing cannot touch the file anyway (in memory, read-only).
        bool KeepCopy(std::string_view reason);

        /// True when the store is backed by a file it writes to; false in memory or read-only.
        bool IsPersistent() const;
        /// True when the store was read from a file that it cannot write to.
        bool IsReadOnly() const { return m_readOnly; }
        /// The store's file, or an empty path in memory.
        const std::filesystem::path& FilePath() const { return m_filePath; }

    private:
        PreferenceStore();

        const PreferenceValue* Find(std::string_view key) const;
        void Write(std::string_view key, PreferenceValue&& value);

        struct KeyHash
        {
            using is_transparent = void;
            size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
        };

        using Values = std::unordered_map<std::string, PreferenceValue, KeyHash, std::equal_to<>>;
        Values m_values;
        // Entries made ahead for keys written for the first time (a default stored as it is first
        // read), so that such a write in the middle of play takes nothing from the heap.
        std::vector<Values::node_type> m_spareEntries;
        std::unique_ptr<PreferenceFile> m_file;
        std::filesystem::path m_filePath;
        std::unordered_set<std::string, KeyHash, std::equal_to<>> m_unreadable;
        bool m_emptyAtOpen = true;
        bool m_readOnly = false;
    };
}
