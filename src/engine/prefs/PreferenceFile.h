#pragma once

// Private to engine_prefs: the SQLite side of PreferenceStore. Nothing outside this module includes it.

#include "engine/prefs/PreferenceValue.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine
{
    /// One open `prefs.sqlite`: the connection, its prepared statements and the checks made on open.
    /// Row problems and failed writes are logged here, naming the file and the key; whether a file
    /// that will not open is recovered is the store's decision.
    class PreferenceFile
    {
    public:
        /// How opening went.
        enum class OpenStatus
        {
            Ready,       ///< Open, checked and loaded.
            Damaged,     ///< Not a database, damaged, or not our schema: move it aside and start again.
            Unavailable, ///< The file cannot be opened or written at all (folder, rights, disk).
        };

        /// The outcome of `Open`, with what went wrong in words.
        struct OpenResult
        {
            OpenStatus Status = OpenStatus::Ready;
            std::string Message;
        };

        /// One valid row of the table.
        struct Row
        {
            std::string Key;
            PreferenceValue Value;
        };

        /// The outcome of `MoveAside`.
        struct MoveResult
        {
            bool Moved = false;
            std::filesystem::path Destination;
            std::string Message;
        };

        explicit PreferenceFile(std::filesystem::path path);
        ~PreferenceFile();
        PreferenceFile(const PreferenceFile&) = delete;
        PreferenceFile& operator=(const PreferenceFile&) = delete;

        /// Opens the file in WAL mode, checks it, creates the table when the file is new and reads
        /// every valid row into `outRows` (rows of an unknown type or a mismatched value are logged
        /// and left out).
        [[nodiscard]] OpenResult Open(std::vector<Row>& outRows);
        /// Opens the file without ever writing to it (no WAL switch, no table made) and reads its
        /// rows, for a store whose file or folder cannot be written. Tries a plain read-only open,
        /// then one that treats the file as unchanging (needed when not even the shared-memory
        /// file can be made beside it). The connection is closed again before returning.
        [[nodiscard]] OpenResult ReadOnly(std::vector<Row>& outRows);
        /// Keys of the rows that `Open` or `ReadOnly` could not read (logged, left in the file).
        const std::vector<std::string>& UnreadableKeys() const { return m_unreadable; }

        /// Writes a consistent copy of the whole database to `destination` (which must not exist);
        /// false with `error` when it cannot.
        bool CopyTo(const std::filesystem::path& destination, std::string& error);

        /// Inserts or replaces one key; false (and logged) when the file refused it.
        bool Write(std::string_view key, const PreferenceValue& value);
        /// Removes one key; false (and logged) on failure.
        bool Delete(std::string_view key);
        /// Removes every row; false (and logged) on failure.
        bool DeleteAll();
        /// Folds the write-ahead log into the main file and empties it; false (and logged) on failure.
        bool Checkpoint();

        /// Renames a damaged database and its -wal and -shm files to `<name>.corrupt-<UTC stamp>`
        /// (the companions keep their suffix after the new name, so the set still opens together).
        static MoveResult MoveAside(const std::filesystem::path& path);
        /// A free name `<name>.corrupt-<UTC stamp>[-N]` beside `path`, for a copy or a move.
        static std::filesystem::path AsideName(const std::filesystem::path& path);

    private:
        OpenResult CheckHeader() const;
        OpenResult CheckIntegrity(bool readOnly);
        OpenResult CheckSchema(bool& outIsNew);
        OpenResult Configure(bool isNew);
        OpenResult Prepare();
        OpenResult Load(std::vector<Row>& outRows);
        OpenResult Failure(int code, std::string_view what) const;
        bool Run(sqlite3_stmt* statement, std::string_view what, const std::string_view* key);
        static void BindKey(sqlite3_stmt* statement, std::string_view key);
        void Close();

        std::filesystem::path m_path;
        std::string m_pathText;
        sqlite3* m_db = nullptr;
        sqlite3_stmt* m_upsert = nullptr;
        sqlite3_stmt* m_delete = nullptr;
        sqlite3_stmt* m_deleteAll = nullptr;
        sqlite3_stmt* m_checkpoint = nullptr;
        std::vector<std::string> m_unreadable;
    };
}
