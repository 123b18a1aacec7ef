/*
 * Checks the id lists, both as built in code and as loaded by name through the resource system.
 * Lookup has to match a whole id exactly, content files replace the defaults, and a wrongly typed
 * entry makes the whole load fail. The loading tests use the engine fixture, and two of them write
 * a temporary content folder and switch to it before loading.
 */
#include "core/IdList.h"
#include "core/PoolIds.h"
#include "core/StateIds.h"
#include "engine/assets/Resources.h"

#include "support/CoreTestSupport.h"

#include <tuple>

using Vexa::Core::IdList;
using Vexa::Core::StateIds;
using Vexa::Tools::Pool::PoolIds;

namespace
{
    class IdListExists : public ::testing::TestWithParam<std::tuple<const char*, bool>>
    {
    };
}

TEST_P(IdListExists, MatchesExactlyAndCaseSensitively)
{
    // Built directly and not loaded, so these rows test the defaults in code, whatever the content
    // holds.
    StateIds ids;
    auto [value, expected] = GetParam();
    EXPECT_EQ(ids.Exists(value), expected) << value;
}

// The false rows are near misses of "menu": other letter case, a trailing space and a shortened
// form, so neither trimming nor prefix matching would pass.
INSTANTIATE_TEST_SUITE_P(StateIdValues, IdListExists,
                         ::testing::Values(std::make_tuple("menu", true), std::make_tuple("game", true),
                                           std::make_tuple("success", true), std::make_tuple("failed", true),
                                           std::make_tuple("Menu", false), std::make_tuple("MENU", false),
                                           std::make_tuple("menu ", false), std::make_tuple("men", false),
                                           std::make_tuple("", false)));

TEST(IdList, BaseListAndPoolIdsStartEmpty)
{
    EXPECT_TRUE(IdList().Ids.empty());
    EXPECT_TRUE(PoolIds().Ids.empty());
    EXPECT_FALSE(PoolIds().Exists(""));
}

TEST(IdList, StateIdsDefaultToTheFourGameStatesInOrder)
{
    // Comparing the whole vector fixes the order as well, so adding or moving an id has to be
    // reflected here.
    EXPECT_EQ(StateIds().Ids, (std::vector<std::string>{"menu", "game", "success", "failed"}));
}

namespace
{
    class IdListResources : public coretest::CoreTest
    {
    };
}

TEST_F(IdListResources, StateIdsLoadByNameFromTheResourceFolder)
{
    auto ids = engine::Resources::Load<StateIds>("StateIds");
    ASSERT_TRUE(ids);
    EXPECT_EQ(ids->Ids, (std::vector<std::string>{"menu", "game", "success", "failed"}));
}

TEST_F(IdListResources, PoolIdsListTheFourSpellProjectilesThePlainOneAndTheHeadshotText)
{
    auto ids = engine::Resources::Load<PoolIds>("PoolIds");
    ASSERT_TRUE(ids);
    EXPECT_EQ(ids->Ids, (std::vector<std::string>{"bullet-leviosa", "bullet-petrificus", "bullet-glacius",
                                                  "bullet-incendio", "bullet", "headshot-text"}));
}

TEST_F(IdListResources, ContentOverridesTheDefaultIds)
{
    coretest::TempFolder folder;
    folder.Write("resources/StateIds.json", R"({"type": "StateIds", "Ids": ["intro", "menu"]})");
    // Must come before the load, which looks the list up in the content that is current at that
    // moment.
    UseContent(folder.Path());

    auto ids = engine::Resources::Load<StateIds>("StateIds");
    ASSERT_TRUE(ids);
    EXPECT_EQ(ids->Ids, (std::vector<std::string>{"intro", "menu"}));
    // The file's list replaces the defaults instead of adding to them: "game" is a default id but
    // is not in the file, so it no longer exists.
    EXPECT_FALSE(ids->Exists("game"));
}

TEST_F(IdListResources, MistypedIdsAreRefusedWithTheFileAndField)
{
    coretest::TempFolder folder;
    folder.Write("resources/StateIds.json", R"({"type": "StateIds", "Ids": ["menu", 3]})");
    UseContent(folder.Path());

    EXPECT_EQ(engine::Resources::Load<StateIds>("StateIds"), nullptr);
    EXPECT_TRUE(m_log.Contains("resources/StateIds.json", engine::LogLevel::Error));
    // The path counts from zero, so "/Ids/1" is the number 3 after the valid "menu". One bad entry
    // refuses the whole list, and the load returns null instead of a shortened one.
    EXPECT_TRUE(m_log.Contains("/Ids/1", engine::LogLevel::Error));
}
