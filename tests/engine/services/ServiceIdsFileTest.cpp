/*
 * Checks the two-step write of an ids file: a value is prepared in memory, stays invisible to
 * lookups and to the file, and is stored by a later commit together with whatever else changed in
 * between. The parameterised test varies what happens between the two steps, then reads the result
 * from disk and through a second object that stands for the next run.
 */
#include "engine/services/internal/ServiceIdsFile.h"

#include "support/ServiceTestFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>

using engine::ServiceIdsFile;

namespace
{
    struct PreparedCase
    {
        const char* Name;
        // What happens to the file between `Prepare` and `CommitPrepared`.
        std::function<void(ServiceIdsFile&)> Meanwhile;
        // The file as a new run reads it after the commit.
        nlohmann::json Expected;
    };

    class PreparedField : public ::testing::TestWithParam<PreparedCase>
    {
    protected:
        spellsling::test::TempFolder m_folder;
    };
}

TEST_P(PreparedField, IsStoredOnlyAtItsCommitWithWhateverWasStoredMeanwhile)
{
    const std::filesystem::path path = m_folder.Path() / "analytics" / "service.ids.json";
    ServiceIdsFile ids(path, "[Test]");
    // Besides setting the count to 1, this creates the file, which the check before the commit
    // needs in order to have something to parse.
    ASSERT_EQ(ids.NextCount("count"), 1);
    ids.Prepare("open", {{"id", "a"}, {"start", 5}});
    EXPECT_EQ(ids.Find("open"), nullptr) << "not stored before its commit";
    EXPECT_FALSE(nlohmann::json::parse(spellsling::test::ReadText(path)).contains("open"));

    GetParam().Meanwhile(ids);
    EXPECT_TRUE(ids.CommitPrepared());
    ASSERT_NE(ids.Find("open"), nullptr);
    EXPECT_EQ(nlohmann::json::parse(spellsling::test::ReadText(path)), GetParam().Expected);

    // A fresh object has nothing in memory, so finding the field here shows that it came from
    // disk.
    ServiceIdsFile nextRun(path, "[Test]");
    ASSERT_NE(nextRun.Find("open"), nullptr);
    EXPECT_EQ(*nextRun.Find("open"), GetParam().Expected["open"]);
    EXPECT_FALSE(ids.CommitPrepared()) << "a commit stores what was prepared once";
}

// The commit merges into the current state, not into a snapshot taken at the prepare step: a count
// raised to 2 stays 2 and an erased count stays erased. For the prepared field itself the commit
// wins, so the 7 set in between is overwritten.
INSTANTIATE_TEST_SUITE_P(
    ServiceIdsFile, PreparedField,
    ::testing::Values(
        PreparedCase{"NothingElse", [](ServiceIdsFile&) {},
                     {{"count", 1}, {"open", {{"id", "a"}, {"start", 5}}}}},
        PreparedCase{"AnotherFieldSaved", [](ServiceIdsFile& ids) { ids.NextCount("count"); },
                     {{"count", 2}, {"open", {{"id", "a"}, {"start", 5}}}}},
        PreparedCase{"TheFieldItselfSet", [](ServiceIdsFile& ids) { ids.Set("open", 7); },
                     {{"count", 1}, {"open", {{"id", "a"}, {"start", 5}}}}},
        PreparedCase{"AFieldErased", [](ServiceIdsFile& ids) { ids.Erase("count"); },
                     {{"open", {{"id", "a"}, {"start", 5}}}}}),
    [](const ::testing::TestParamInfo<PreparedCase>& info) { return std::string(info.param.Name); });

TEST(ServiceIdsFile, FolderMissingAtTheCommitIsMadeAgain)
{
    spellsling::test::TempFolder folder;
    const std::filesystem::path path = folder.Path() / "analytics" / "service.ids.json";
    ServiceIdsFile ids(path, "[Test]");
    ids.Id("user_id");
    ids.Prepare("open", 1);
    // Removes the ids file along with its folder, so the commit has to recreate both.
    std::filesystem::remove_all(path.parent_path());
    ASSERT_TRUE(ids.CommitPrepared());
    nlohmann::json stored = nlohmann::json::parse(spellsling::test::ReadText(path));
    EXPECT_EQ(stored["open"], 1);
    // The id was stored before the folder vanished, so its presence shows that the commit writes
    // the whole set of fields from memory, not just the prepared one.
    EXPECT_TRUE(stored.contains("user_id"));
}
