#include "engine/prefs/PreferenceFile.h"

#include "engine/log/Log.h"

#include <sqlite3.h>

#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <limits>
#include <system_error>
#include <type_traits>
#include <utility>

namespace engine
{
    namespace
    {
        // A second copy of the game holding the write lock is worth a short wait; anything longer
        // is a stuck process and the write is reported instead.
        constexpr int c_BusyTimeoutMs = 2000;

        constexpr std::string_view c_CreateTable =
            "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value NOT NULL)";
        constexpr std::string_view c_Upsert =
            "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
            "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
        constexpr std::string_view c_Delete = "DELETE FROM prefs WHERE key = ?1";
        constexpr std::string_view c_DeleteAll = "DELETE FROM prefs";
        constexpr std::string_view c_Checkpoint = "PRAGMA wal_checkpoint(TRUNCATE)";

        // The first 16 bytes of every SQLite 3 database, terminating NUL included.
        constexpr std::string_view c_Header{"SQLite format 3", 16};

        // The type column's names, indexed by the alternative a PreferenceValue holds.
        constexpr std::array<const char*, 3> c_TypeNames = {"int", "float", "string"};
        static_assert(std::variant_size_v<PreferenceValue> == c_TypeNames.size());
        static_assert(std::is_same_v<std::variant_alternative_t<0, PreferenceValue>, int> &&
                      std::is_same_v<std::variant_alternative_t<1, PreferenceValue>, float> &&
                      std::is_same_v<std::variant_alternative_t<2, PreferenceValue>, std::string>);

        bool IsDamage(int code)
        {
            int primary = code & 0xff;
            return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
        }

        std::string_view ColumnText(sqlite3_stmt* statement, int column)
        {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            if (!text)
                return {};
            return {text, static_cast<size_t>(sqlite3_column_bytes(statement, column))};
        }

        // Prepares, steps once and finalizes; `firstColumn` gets the first row's first column.
        int QueryFirst(sqlite3* db, std::string_view sql, std::string& firstColumn)
        {
            sqlite3_stmt* statement = nullptr;
            int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
            if (rc == SQLITE_OK)
            {
                rc = sqlite3_step(statement);
                if (rc == SQLITE_ROW)
                    firstColumn = ColumnText(statement, 0);
                if (rc == SQLITE_ROW || rc == SQLITE_DONE)
                    rc = SQLITE_OK;
            }
            sqlite3_finalize(statement);
            return rc;
        }

        // Runs a query and hands each row to `onRow`; SQLITE_DONE when every row was read.
        template <typename OnRow>
        int ForEachRow(sqlite3* db, const char* sql, OnRow&& onRow)
        {
            sqlite3_stmt* statement = nullptr;
            int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
            if (rc == SQLITE_OK)
            {
                while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
                    onRow(statement);
            }
            sqlite3_finalize(statement);
            return rc;
        }

        // Checks a stored value against its declared type; `problem` says what is wrong when it fails.
        bool ReadValue(sqlite3_stmt* row, std::string_view type, PreferenceValue& outValue, std::string& problem)
        {
            int storage = sqlite3_column_type(row, 2);
            if (type == "int")
            {
                sqlite3_int64 v = sqlite3_column_int64(row, 2);
                if (storage != SQLITE_INTEGER || v < std::numeric_limits<int>::min() ||
                    v > std::numeric_limits<int>::max())
                {
                    problem = "type 'int' but its value is not a 32-bit integer";
                    return false;
                }
                outValue = static_cast<int>(v);
                return true;
            }
            if (type == "float")
            {
                double v = sqlite3_column_double(row, 2);
                bool number = storage == SQLITE_FLOAT || storage == SQLITE_INTEGER;
                if (!number || std::isnan(v) ||
                    (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max()))
                {
                    problem = "type 'float' but its value is not a float";
                    return false;
                }
                outValue = static_cast<float>(v);
                return true;
            }
            if (type == "string")
            {
                if (storage != SQLITE_TEXT)
                {
                    problem = "type 'string' but its value is not text";
                    return false;
                }
                outValue = std::string(ColumnText(row, 2));
                return true;
            }
            problem = "unknown type '" + std::string(type) + "'";
            return false;
        }

        std::string UtcStamp()
        {
            std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
            std::tm utc{};
            gmtime_r(&now, &utc);
            char text[32];
            std::strftime(text, sizeof(text), "%Y%m%dT%H%M%SZ", &utc);
            return text;
        }

        std::filesystem::path WithSuffix(const std::filesystem::path& path, std::string_view suffix)
        {
            std::filesystem::path result = path;
            result += suffix;
            return result;
        }
    }

    PreferenceFile::PreferenceFile(std::filesystem::path path)
        : m_path(std::move(path)), m_pathText(m_path.string())
    {
    }

    PreferenceFile::~PreferenceFile() { Close(); }

    PreferenceFile::OpenResult PreferenceFile::Open(std::vector<Row>& outRows)
    {
        outRows.clear();
        m_unreadable.clear();
        // Every check comes before the first write (the switch to WAL), so a file that fails one is
        // moved aside exactly as it was found.
        OpenResult result = CheckHeader();
        if (result.Status == OpenStatus::Ready)
        {
            int rc = sqlite3_open_v2(m_pathText.c_str(), &m_db,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
            if (rc != SQLITE_OK)
                result = Failure(rc, "cannot open the file");
        }
        bool isNew = false;
        if (result.Status == OpenStatus::Ready)
        {
            sqlite3_extended_result_codes(m_db, 1);
            sqlite3_busy_timeout(m_db, c_BusyTimeoutMs);
            result = CheckIntegrity(false);
        }
        if (result.Status == OpenStatus::Ready)
            result = CheckSchema(isNew);
        if (result.Status == OpenStatus::Ready)
            result = Configure(isNew);
        if (result.Status == OpenStatus::Ready)
            result = Prepare();
        if (result.Status == OpenStatus::Ready)
            result = Load(outRows);
        if (result.Status == OpenStatus::Ready)
        {
            // SQLite may open a file that it then cannot write (its shared-memory file cannot be
            // made, the folder is read-only): taking the write lock once tells before play does.
            int rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK)
                sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            else
            {
                result = Failure(rc, "cannot write to the file");
                result.Status = OpenStatus::Unavailable;
            }
        }
        if (result.Status != OpenStatus::Ready)
        {
            outRows.clear();
            Close();
        }
        return result;
    }

    PreferenceFile::OpenResult PreferenceFile::ReadOnly(std::vector<Row>& outRows)
    {
        outRows.clear();
        m_unreadable.clear();
        OpenResult result = CheckHeader();
        if (result.Status != OpenStatus::Ready)
            return result;
        // "immutable" reads the main file alone; a write-ahead log left by a killed run is then not
        // seen, which loses nothing on disk since nothing is written.
        std::string uri = "file:";
        for (char c : m_pathText)
        {
            // The characters that end or escape a file name in a URI.
            if (c == '%' || c == '?' || c == '#')
            {
                static const char* const c_Hex = "0123456789ABCDEF";
                uri += '%';
                uri += c_Hex[(static_cast<unsigned char>(c) >> 4) & 0xF];
                uri += c_Hex[static_cast<unsigned char>(c) & 0xF];
            }
            else
                uri += c;
        }
        uri += "?immutable=1";
        const std::pair<const char*, int> ways[] = {
            {m_pathText.c_str(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX},
            {uri.c_str(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI},
        };
        for (const auto& [name, flags] : ways)
        {
            Close();
            int rc = sqlite3_open_v2(name, &m_db, flags, nullptr);
            if (rc != SQLITE_OK)
            {
                result = Failure(rc, "cannot open the file to read it");
                continue;
            }
            sqlite3_extended_result_codes(m_db, 1);
            sqlite3_busy_timeout(m_db, c_BusyTimeoutMs);
            bool isNew = false;
            result = CheckIntegrity(true);
            if (result.Status == OpenStatus::Ready)
                result = CheckSchema(isNew);
            if (result.Status == OpenStatus::Ready && !isNew)
                result = Load(outRows);
            if (result.Status == OpenStatus::Ready)
                break;
            outRows.clear();
            m_unreadable.clear();
        }
        Close();
        return result;
    }

    bool PreferenceFile::CopyTo(const std::filesystem::path& destination, std::string& error)
    {
        if (!m_db)
        {
            error = "the file is not open";
            return false;
        }
        // VACUUM INTO writes a consistent copy through SQLite itself, log included, into a new file.
        sqlite3_stmt* statement = nullptr;
        int rc = sqlite3_prepare_v2(m_db, "VACUUM INTO ?1", -1, &statement, nullptr);
        const std::string target = destination.string();
        if (rc == SQLITE_OK)
        {
            sqlite3_bind_text(statement, 1, target.c_str(), static_cast<int>(target.size()), SQLITE_TRANSIENT);
            rc = sqlite3_step(statement);
        }
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE && rc != SQLITE_OK)
        {
            error = sqlite3_errmsg(m_db);
            return false;
        }
        return true;
    }

    PreferenceFile::OpenResult PreferenceFile::Failure(int code, std::string_view what) const
    {
        OpenResult result;
        result.Status = IsDamage(code) ? OpenStatus::Damaged : OpenStatus::Unavailable;
        result.Message = std::string(what) + ": " + (m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code));
        return result;
    }

    PreferenceFile::OpenResult PreferenceFile::CheckHeader() const
    {
        // SQLite itself would notice a foreign file too, but closing that failed connection deletes
        // the -wal and -shm files beside it; looking at the header first leaves them for MoveAside.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(m_path, ec))
            return {};
        auto size = std::filesystem::file_size(m_path, ec);
        if (ec || size == 0)
            return {};
        std::ifstream in(m_path, std::ios::binary);
        if (!in)
            return {};
        std::array<char, c_Header.size()> header{};
        in.read(header.data(), static_cast<std::streamsize>(header.size()));
        if (in.gcount() != static_cast<std::streamsize>(header.size()) ||
            std::string_view(header.data(), header.size()) != c_Header)
            return {OpenStatus::Damaged, "not a database: the file does not start with the SQLite header"};
        return {};
    }

    PreferenceFile::OpenResult PreferenceFile::CheckIntegrity(bool readOnly)
    {
        // The store is a few pages, so a full structural check at open costs little and catches
        // damage before a read in the middle of play would.
        std::string verdict;
        if (int rc = QueryFirst(m_db, "PRAGMA quick_check", verdict); rc != SQLITE_OK)
            return Failure(rc, "integrity check failed");
        if (verdict != "ok")
        {
            // The report opens with a banner line and lists every bad page; the first finding is enough.
            constexpr std::string_view c_Banner = "*** in database main ***\n";
            std::string_view finding = verdict;
            if (finding.starts_with(c_Banner))
                finding.remove_prefix(c_Banner.size());
            finding = finding.substr(0, finding.find('\n'));
            return {OpenStatus::Damaged, "integrity check failed: " + std::string(finding)};
        }
        if (!readOnly && sqlite3_db_readonly(m_db, "main") == 1)
            return {OpenStatus::Unavailable, "the file is read-only"};
        return {};
    }

    PreferenceFile::OpenResult PreferenceFile::CheckSchema(bool& outIsNew)
    {
        std::string others;
        bool hasPrefs = false;
        int rc = ForEachRow(m_db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%'",
                            [&](sqlite3_stmt* row) {
                                std::string_view name = ColumnText(row, 0);
                                if (name == "prefs")
                                    hasPrefs = true;
                                else
                                    others += (others.empty() ? "" : ", ") + std::string(name);
                            });
        if (rc != SQLITE_DONE)
            return Failure(rc, "cannot read the schema");
        outIsNew = !hasPrefs && others.empty();
        if (outIsNew)
            return {};
        if (!hasPrefs)
            return {OpenStatus::Damaged, "wrong schema: no table 'prefs' but tables " + others};

        // The columns by name and order, with key as the primary key: what every statement here uses.
        std::string found;
        bool keyIsPrimary = false;
        rc = ForEachRow(m_db, "PRAGMA table_info(prefs)", [&](sqlite3_stmt* row) {
            std::string_view name = ColumnText(row, 1);
            if (name == "key" && sqlite3_column_int(row, 5) == 1)
                keyIsPrimary = true;
            found += (found.empty() ? "" : ", ") + std::string(name);
        });
        if (rc != SQLITE_DONE)
            return Failure(rc, "cannot read the columns of table 'prefs'");
        if (found != "key, type, value" || !keyIsPrimary)
            return {OpenStatus::Damaged, "wrong schema: table 'prefs' has columns (" + found +
                                             ") instead of (key primary key, type, value)"};
        return {};
    }

    PreferenceFile::OpenResult PreferenceFile::Configure(bool isNew)
    {
        std::string mode;
        if (int rc = QueryFirst(m_db, "PRAGMA journal_mode=WAL", mode); rc != SQLITE_OK)
            return Failure(rc, "cannot switch to a write-ahead log");
        if (mode != "wal")
            Log::Warning("[PreferenceStore] '" + m_pathText + "' cannot use a write-ahead log here (journal mode '" +
                         mode + "'); every write is still committed");

        // WAL with NORMAL sync commits survive the process being killed; only a power cut can lose
        // the last few, and never corrupts the file. Save() checkpoints for a durable point.
        if (int rc = sqlite3_exec(m_db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr); rc != SQLITE_OK)
            return Failure(rc, "cannot set the sync mode");

        if (isNew)
        {
            if (int rc = sqlite3_exec(m_db, c_CreateTable.data(), nullptr, nullptr, nullptr); rc != SQLITE_OK)
                return Failure(rc, "cannot create table 'prefs'");
        }
        return {};
    }

    PreferenceFile::OpenResult PreferenceFile::Prepare()
    {
        const std::pair<std::string_view, sqlite3_stmt**> statements[] = {
            {c_Upsert, &m_upsert}, {c_Delete, &m_delete}, {c_DeleteAll, &m_deleteAll}, {c_Checkpoint, &m_checkpoint}};
        for (const auto& [sql, slot] : statements)
        {
            int rc = sqlite3_prepare_v3(m_db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, slot,
                                        nullptr);
            if (rc != SQLITE_OK)
                return Failure(rc, "cannot prepare '" + std::string(sql) + "'");
        }
        return {};
    }

    PreferenceFile::OpenResult PreferenceFile::Load(std::vector<Row>& outRows)
    {
        std::string problem;
        int rc = ForEachRow(m_db, "SELECT key, type, value FROM prefs", [&](sqlite3_stmt* row) {
            // Types first: reading a column as text converts it, and its type reads as text after.
            bool keyIsText = sqlite3_column_type(row, 0) == SQLITE_TEXT;
            bool typeIsText = sqlite3_column_type(row, 1) == SQLITE_TEXT;
            std::string_view key = ColumnText(row, 0);
            PreferenceValue value;
            if (!keyIsText)
                problem = "the key is not text";
            else if (!typeIsText)
                problem = "the type is not text";
            else if (ReadValue(row, ColumnText(row, 1), value, problem))
            {
                outRows.push_back({std::string(key), std::move(value)});
                return;
            }
            m_unreadable.emplace_back(key);
            Log::Error("[PreferenceStore] '" + m_pathText + "': key '" + std::string(key) + "' cannot be read (" + problem +
                       "); it is kept in the file until the game writes that key");
        });
        if (rc != SQLITE_DONE)
            return Failure(rc, "cannot read table 'prefs'");
        return {};
    }

    bool PreferenceFile::Run(sqlite3_stmt* statement, std::string_view what, const std::string_view* key)
    {
        int rc = sqlite3_step(statement);
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(statement);
        bool done = rc == SQLITE_DONE;
        if (!done)
        {
            std::string subject = key ? " key '" + std::string(*key) + "'" : std::string();
            Log::Error("[PreferenceStore] cannot " + std::string(what) + subject + " in '" + m_pathText +
                       "': " + sqlite3_errmsg(m_db));
        }
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        return done;
    }

    void PreferenceFile::BindKey(sqlite3_stmt* statement, std::string_view key)
    {
        // A null pointer would bind SQL NULL, which a TEXT PRIMARY KEY accepts; an empty key is text.
        sqlite3_bind_text(statement, 1, key.data() ? key.data() : "", static_cast<int>(key.size()), SQLITE_STATIC);
    }

    bool PreferenceFile::Write(std::string_view key, const PreferenceValue& value)
    {
        // Bound without copies: the texts outlive the step, and the bindings are cleared right after.
        BindKey(m_upsert, key);
        sqlite3_bind_text(m_upsert, 2, c_TypeNames[value.index()], -1, SQLITE_STATIC);
        if (const int* i = std::get_if<int>(&value))
            sqlite3_bind_int(m_upsert, 3, *i);
        else if (const float* f = std::get_if<float>(&value))
            sqlite3_bind_double(m_upsert, 3, static_cast<double>(*f));
        else
        {
            const std::string& s = std::get<std::string>(value);
            sqlite3_bind_text(m_upsert, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
        }
        return Run(m_upsert, "write", &key);
    }

    bool PreferenceFile::Delete(std::string_view key)
    {
        BindKey(m_delete, key);
        return Run(m_delete, "delete", &key);
    }

    bool PreferenceFile::DeleteAll() { return Run(m_deleteAll, "delete every key", nullptr); }

    bool PreferenceFile::Checkpoint() { return Run(m_checkpoint, "checkpoint the write-ahead log", nullptr); }

    void PreferenceFile::Close()
    {
        for (sqlite3_stmt** statement : {&m_upsert, &m_delete, &m_deleteAll, &m_checkpoint})
        {
            sqlite3_finalize(*statement);
            *statement = nullptr;
        }
        if (m_db)
        {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
    }

    std::filesystem::path PreferenceFile::AsideName(const std::filesystem::path& path)
    {
        std::string base = path.string() + ".corrupt-" + UtcStamp();
        std::filesystem::path name = base;
        std::error_code ec;
        // Two recoveries within one second must not overwrite the first one's evidence.
        for (int n = 2; std::filesystem::exists(name, ec) && n < 1000; ++n)
            name = base + "-" + std::to_string(n);
        return name;
    }

    PreferenceFile::MoveResult PreferenceFile::MoveAside(const std::filesystem::path& path)
    {
        namespace fs = std::filesystem;
        MoveResult result;
        result.Destination = AsideName(path);
        std::error_code ec;

        fs::rename(path, result.Destination, ec);
        if (ec)
        {
            result.Message = "cannot rename it to '" + result.Destination.string() + "': " + ec.message();
            return result;
        }
        // A stale log left beside a fresh database would be replayed into it, so a companion that
        // cannot follow the database is deleted, and if even that fails the move counts as failed.
        for (std::string_view suffix : {"-wal", "-shm"})
        {
            fs::path companion = WithSuffix(path, suffix);
            if (!fs::exists(companion, ec))
                continue;
            fs::rename(companion, WithSuffix(result.Destination, suffix), ec);
            if (!ec)
                continue;
            fs::remove(companion, ec);
            if (ec)
            {
                result.Message = "cannot move or delete '" + companion.string() + "': " + ec.message();
                return result;
            }
        }
        result.Moved = true;
        return result;
    }
}
