#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace prefs_test
{
    /// A fresh, empty data folder per test, removed afterwards.
    class DataFolderTest : public ::testing::Test
    {
    protected:
        void SetUp() override;
        void TearDown() override;

        std::filesystem::path StorePath() const { return m_folder / "prefs.sqlite"; }

        std::filesystem::path m_folder;
    };

    /// Runs SQL on a database file directly, bypassing the store; fails the test on an SQL error.
    void ExecSql(const std::filesystem::path& file, std::string_view sql);
    /// Counts the rows of `table` straight from the file.
    int CountRows(const std::filesystem::path& file, std::string_view table);

    std::string ReadBytes(const std::filesystem::path& file);
    void WriteBytes(const std::filesystem::path& file, std::string_view bytes);

    /// Files in `folder` whose names mark them as a moved-aside damaged store.
    std::vector<std::filesystem::path> MovedAsideFiles(const std::filesystem::path& folder);
}
