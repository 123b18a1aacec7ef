/*
 * Checks what a level asset holds by default and what its validation accepts or refuses. The fault
 * cases start from MakeLevel, which a separate test shows to be valid, damage one thing and expect
 * OnLoaded to fail with a message that begins with the field concerned. The last test goes through
 * the content library with real files, where the message also has to name the file and the place
 * in it.
 */
#include "support/GameplayTestSupport.h"

#include "core/support/CoreTestSupport.h"

#include <functional>

using gameplaytest::GameplayTest;

namespace
{
    class LevelAssetTest : public GameplayTest
    {
    };
}

TEST_F(LevelAssetTest, DefaultsAreThoseOfAnEmptyAsset)
{
    const Level level;
    EXPECT_TRUE(level.ZonePrefabs.empty());
    EXPECT_FALSE(level.ZoneEndPrefab);
    // The upper bound is exclusive: a count of 3 to 4 builds three zones.
    EXPECT_EQ(level.ZoneCount.min, 3);
    EXPECT_EQ(level.ZoneCount.max, 4);
    EXPECT_EQ(level.ZoneOffset, engine::Vector3(0, -5, 30));
    EXPECT_EQ(level.InitialYOffset, 0.0f);
    EXPECT_FALSE(level.LinkPrefab);
    EXPECT_FALSE(level.JumpBetweenZones);
    EXPECT_FALSE(level.Boss);
    EXPECT_TRUE(level.Enemies.empty());
    EXPECT_EQ(level.MinimumEnemiesPerZone, 2);
    EXPECT_TRUE(level.Obstacles.empty());
    EXPECT_EQ(level.MinimumObstaclesPerZone, 0);
    EXPECT_TRUE(level.Bullets.empty());
    EXPECT_FALSE(level.ShowWater);
    EXPECT_TRUE(level.Skyboxes.empty());
}

namespace
{
    // Break damages an otherwise valid level, and Field is the text the error must begin with. It
    // may be a bare field name or include part of the message, such as an index or a limit.
    struct Fault
    {
        const char* Name;
        std::function<void(Level&, LevelAssetTest&)> Break;
        const char* Field;
    };

    // Template is made public here because the fault lambdas are not members of the fixture and
    // could not call it otherwise.
    class LevelFaultTest : public LevelAssetTest, public ::testing::WithParamInterface<Fault>
    {
    public:
        using GameplayTest::Template;
    };
}

TEST_F(LevelAssetTest, CompleteLevelIsAccepted)
{
    std::string error;
    EXPECT_TRUE(MakeLevel()->OnLoaded(error)) << error;
}

TEST_P(LevelFaultTest, IncompleteLevelIsRefusedNamingTheField)
{
    std::shared_ptr<Level> level = MakeLevel();
    GetParam().Break(*level, *this);

    std::string error;
    EXPECT_FALSE(level->OnLoaded(error));
    // rfind with position 0 looks for a match at the very start, so a message that mentions the
    // field further along does not pass.
    EXPECT_EQ(error.rfind(GetParam().Field, 0), 0u) << error;
}

// Each case changes one thing, so the refusal can be traced to it. With an exclusive upper bound,
// the limit of 101 on ZoneCount.max still allows 100 zones.
INSTANTIATE_TEST_SUITE_P(
    Faults, LevelFaultTest,
    ::testing::Values(
        Fault{"NoZone", [](Level& l, LevelAssetTest&) { l.ZoneCount = {0, 1}; }, "ZoneCount"},
        // A count the assembly would try to build: millions of zones, enemies or obstacles.
        Fault{"EndlessZones", [](Level& l, LevelAssetTest&) { l.ZoneCount = {3, 2147483647}; }, "ZoneCount.max: at most 101"},
        Fault{"CrowdedZones", [](Level& l, LevelAssetTest&) { l.MinimumEnemiesPerZone = 5000; }, "MinimumEnemiesPerZone: at most 100"},
        Fault{"ClutteredZones", [](Level& l, LevelAssetTest&) { l.MinimumObstaclesPerZone = 5000; },
              "MinimumObstaclesPerZone: must be 0 to 100"},
        Fault{"NoZoneTemplate", [](Level& l, LevelAssetTest&) { l.ZonePrefabs.clear(); }, "ZonePrefabs"},
        Fault{"ZoneTemplateWithoutParts",
              [](Level& l, LevelAssetTest& t) {
                  // The cast holds because these lambdas are run by the LevelFaultTest body, which
                  // passes itself. The bare template is appended after the valid one, hence index
                  // 1 in the expected message.
                  l.ZonePrefabs.push_back(static_cast<LevelFaultTest&>(t)
                                              .Template(R"({"name": "Bare", "components": [{"type": "Zone"}]})")
                                              ->GetComponent<Zone>());
              },
              "ZonePrefabs[1]: the zone template \"Bare\" has no child \"Mesh\""},
        Fault{"NoLink", [](Level& l, LevelAssetTest&) { l.LinkPrefab = nullptr; }, "LinkPrefab"},
        Fault{"NoEnemy", [](Level& l, LevelAssetTest&) { l.Enemies.clear(); }, "Enemies"},
        Fault{"NoObstacleForTheSpots", [](Level& l, LevelAssetTest&) { l.Obstacles.clear(); }, "Obstacles"},
        Fault{"NegativeMinimum", [](Level& l, LevelAssetTest&) { l.MinimumEnemiesPerZone = -1; }, "MinimumEnemiesPerZone"},
        // Zero lets a zone be drawn without enemies, and such a zone is never left.
        Fault{"ZeroEnemyMinimum", [](Level& l, LevelAssetTest&) { l.MinimumEnemiesPerZone = 0; }, "MinimumEnemiesPerZone"},
        Fault{"NoSky", [](Level& l, LevelAssetTest&) { l.Skyboxes.clear(); }, "Skyboxes"},
        Fault{"NoSpell", [](Level& l, LevelAssetTest&) { l.Bullets.clear(); }, "Bullets"},
        Fault{"UnknownSpell", [](Level& l, LevelAssetTest&) { l.Bullets.push_back("bullet-lumos"); },
              "Bullets[1]: \"bullet-lumos\" is not in resources/PoolIds.json"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(LevelAssetTest, OneZoneLevelNeedsNeitherLinkNorOrdinaryZones)
{
    std::shared_ptr<Level> level = MakeLevel();
    level->ZoneCount = {1, 1};
    // With a count of one, the first zone is also the last and is built from the end template, so
    // there is no ordinary zone to choose and no second zone to link to.
    level->ZoneEndPrefab = ZoneTemplate("arena-end");
    level->ZonePrefabs.clear();
    level->LinkPrefab = nullptr;

    std::string error;
    EXPECT_TRUE(level->OnLoaded(error)) << error;
}

TEST_F(LevelAssetTest, BadLevelFileIsRefusedWithItsFileAndField)
{
    coretest::TempFolder folder;
    folder.Write("levels/broken.json", "{\"type\": \"Level\",\n \"ZoneCount\": {\"min\": 0, \"max\": 2}}");
    // A string where a boolean belongs fails while the field is being read, unlike the file above,
    // whose types are right but whose value is out of range.
    folder.Write("levels/mistyped.json", R"({"type": "Level", "ShowWater": "yes"})");
    engine::ContentLibrary library(folder.Path().string());

    std::string error;
    EXPECT_EQ(library.LoadAsset("levels/broken", error), nullptr);
    EXPECT_NE(error.find("levels/broken.json:2 at /ZoneCount/min: must be at least 1"), std::string::npos) << error;
    EXPECT_EQ(library.LoadAsset("levels/mistyped", error), nullptr);
    EXPECT_NE(error.find("levels/mistyped.json"), std::string::npos) << error;
    EXPECT_NE(error.find("ShowWater"), std::string::npos) << error;
}
