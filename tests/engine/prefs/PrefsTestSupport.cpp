/*
 * Gives each prefs test a private temporary folder and plain functions that reach the files in it
 * without going through the store. The SQL functions each open and close their own connection, so
 * no database handle outlives a call. The byte functions load or replace a whole file, and the
 * folder scan finds stores renamed with a corrupt marker. They share no state; a test passes them
 * paths under the fixture's folder.
 */
#include "PrefsTestSupport.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace prefs_test
{
    void DataFolderTest::SetUp()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "spellsling-prefs-XXXXXX").string();
        // mkdtemp creates the folder and overwrites the six X characters in place, so it needs the
        // string's own writable buffer.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }

    void DataFolderTest::TearDown()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }

    void ExecSql(const std::filesystem::path& file, std::string_view sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        int rc = sqlite3_exec(db, std::string(sql).c_str(), nullptr, nullptr, &error);
        // Copied before sqlite3_free releases the text. The result is asserted last because a
        // failing ASSERT returns at once and would skip the close.
        std::string message = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << message;
    }

    int CountRows(const std::filesystem::path& file, std::string_view table)
    {
        sqlite3* db = nullptr;
        // -1 means the count could not be read, which keeps a missing file or table apart from an
        // empty table's 0.
        int count = -1;
        if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        {
            std::string sql = "SELECT count(*) FROM " + std::string(table);
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW)
                count = sqlite3_column_int(statement, 0);
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return count;
    }

    std::string ReadBytes(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    void WriteBytes(const std::filesystem::path& file, std::string_view bytes)
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    std::vector<std::filesystem::path> MovedAsideFiles(const std::filesystem::path& folder)
    {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().find(".corrupt-") != std::string::npos)
                found.push_back(entry.path());
        // Directory iteration has no defined order; sorting makes the result repeatable.
        std::sort(found.begin(), found.end());
        return found;
    }
}
