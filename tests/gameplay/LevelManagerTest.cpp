/*
 * Drives the level manager through building a level, baking its ground, clearing zones and moving
 * the player on, and checks the result after each step. Build stores a level number and calls
 * Setup, which picks an asset, chains the zones, fills them and puts the player on the first shoot
 * point. Deaths then advance the zone in play, connect the link to the next zone and send the
 * player there; the arrival starts that zone, and clearing the last one changes the state to
 * "success". Destruction takes effect at the end of a frame, so tests that look for old objects
 * run a frame after rebuilding.
 */
#include "support/GameplayTestSupport.h"

#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshHit.h"
#include "engine/nav/NavMeshLink.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ragdoll/RagdollPuppet.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"

#include <cmath>
#include <set>

using gameplaytest::GameplayTest;

namespace
{
    /// A level manager with three assets, a player and the content's zone templates.
    class LevelManagerTest : public GameplayTest
    {
    protected:
        LevelManagerTest()
        {
            for (int i = 0; i < 3; ++i)
                m_levels.push_back(MakeLevel());
            m_player = AddPlayer();
        }

        // Created on first use, so that a test can still alter or empty m_levels before the
        // manager receives the list. The assets themselves are shared, so changes to their fields
        // also count for later builds.
        LevelManager* Manager()
        {
            if (!m_manager)
                m_manager = AddLevelManager(m_levels);
            return m_manager;
        }

        /// Builds the level for saved level `level` and places the player, as "menu" does.
        void Build(int level)
        {
            m_save->SetLevel(level);
            Manager()->Setup();
        }

        std::vector<std::shared_ptr<Level>> m_levels;
        Player* m_player = nullptr;
        LevelManager* m_manager = nullptr;
    };

    bool Near(const engine::Vector3& a, const engine::Vector3& b, float tolerance = 1e-4f)
    {
        return glm::length(a - b) <= tolerance;
    }

    struct LevelChoice
    {
        int SavedLevel;
        int AssetIndex;
    };

    class LevelChoiceTest : public LevelManagerTest, public ::testing::WithParamInterface<LevelChoice>
    {
    };
}

TEST_P(LevelChoiceTest, SavedLevelPicksTheAssetCyclically)
{
    Build(GetParam().SavedLevel);

    // The choice is (saved level - 1) modulo the number of assets.
    EXPECT_EQ(Manager()->CurrentLevel(), m_levels[static_cast<size_t>(GetParam().AssetIndex)]);
}

// With three assets, level 3 gives 2 % 3 = 2, level 4 wraps to 3 % 3 = 0, level 7 gives 6 % 3 = 0
// and level 12 gives 11 % 3 = 2.
INSTANTIATE_TEST_SUITE_P(ThreeAssets, LevelChoiceTest,
                         ::testing::Values(LevelChoice{1, 0}, LevelChoice{2, 1}, LevelChoice{3, 2}, LevelChoice{4, 0},
                                           LevelChoice{7, 0}, LevelChoice{12, 2}));

// The sky is set before the build and must survive it: level 1 leaves the render settings alone,
// while later levels draw a sky from their asset.
TEST_F(LevelManagerTest, FirstLevelKeepsTheScenesSky)
{
    const auto day = Sky("sky-day");
    engine::RenderSettings::SetSkybox(day);

    Build(1);

    EXPECT_EQ(engine::RenderSettings::GetSkybox(), day);
}

TEST_F(LevelManagerTest, LaterLevelsTakeASkyOfTheirAsset)
{
    const auto day = Sky("sky-day");
    std::set<const engine::SkyMaterial*> seen;
    // Twelve builds, levels 2 to 13, give the random draw enough tries to bring up both skies. The
    // sky is reset before each build, so a sky left over from the previous level cannot count as a
    // new draw.
    for (int level = 2; level < 14; ++level)
    {
        engine::RenderSettings::SetSkybox(day);
        Build(level);
        const auto sky = engine::RenderSettings::GetSkybox();
        const auto& skies = Manager()->CurrentLevel()->Skyboxes;
        EXPECT_NE(std::find(skies.begin(), skies.end(), sky), skies.end()) << "level " << level;
        seen.insert(sky.get());
        Frames(1);
    }
    EXPECT_EQ(seen.size(), 2u) << "both skies of the list come up";
}

TEST_F(LevelManagerTest, WaterFollowsTheAsset)
{
    m_levels[0]->ShowWater = true;
    m_levels[1]->ShowWater = false;
    // Water is a child of the manager and not of a zone, so the same object outlives both builds
    // and is merely switched on or off.
    engine::GameObject& water = Manager()->GetTransform().Find("Water")->GetGameObject();

    Build(1);
    EXPECT_TRUE(water.ActiveSelf());
    Build(2);
    EXPECT_FALSE(water.ActiveSelf());
}

TEST_F(LevelManagerTest, DefaultCountGivesThreeZonesChainedAlongZ)
{
    m_levels[0]->InitialYOffset = 2.0f;
    // Heights are drawn at random, so the build is repeated to test the limits on more than one
    // layout.
    for (int run = 0; run < 8; ++run)
    {
        Build(1);
        const auto& zones = Manager()->Zones();
        ASSERT_EQ(zones.size(), 3u);
        EXPECT_TRUE(Near(zones[0]->GetTransform().GetPosition(), engine::Vector3(0, 2, 0)));
        for (size_t i = 1; i < zones.size(); ++i)
        {
            const engine::Vector3 previous = zones[i - 1]->GetTransform().GetPosition();
            const engine::Vector3 position = zones[i]->GetTransform().GetPosition();
            EXPECT_FLOAT_EQ(position.x, 0.0f);
            // Along z the offset is applied in full: zones 0, 1 and 2 stand at 0, 30 and 60.
            EXPECT_FLOAT_EQ(position.z, 30.0f * static_cast<float>(i));
            // The height is limited relative to the previous zone and not to the first, so with
            // steps of up to 5 the third zone may lie as much as 10 from the first.
            EXPECT_LE(std::fabs(position.y - previous.y), 5.0f);
        }
        Frames(1);
    }
}

TEST_F(LevelManagerTest, SidewaysDeviationStaysWithinTheOffset)
{
    // An x of 4 lets each step deviate by up to 4 to either side, while the y of 0 must leave
    // every zone at height 0.
    m_levels[0]->ZoneOffset = engine::Vector3(4, 0, 25);
    bool leftSeen = false, rightSeen = false;
    for (int run = 0; run < 8; ++run)
    {
        Build(1);
        const auto& zones = Manager()->Zones();
        for (size_t i = 1; i < zones.size(); ++i)
        {
            const float dx = zones[i]->GetTransform().GetPosition().x - zones[i - 1]->GetTransform().GetPosition().x;
            EXPECT_LE(std::fabs(dx), 4.0f);
            EXPECT_FLOAT_EQ(zones[i]->GetTransform().GetPosition().y, 0.0f);
            leftSeen = leftSeen || dx < 0.0f;
            rightSeen = rightSeen || dx > 0.0f;
        }
        Frames(1);
    }
    // Eight builds with two steps each give sixteen draws, so both signs are expected to occur.
    EXPECT_TRUE(leftSeen && rightSeen) << "the deviation takes either sign";
}

namespace
{
    // MinZones and MaxZones form the half-open range of the asset's zone count, so 3 and 4 expect
    // three zones, while equal bounds such as 1 and 1 expect exactly that number.
    struct LastZoneCase
    {
        const char* Name;
        int MinZones;
        int MaxZones;
        bool EndPrefab;
        bool Boss;
        size_t ExpectedZones;
    };

    class LastZoneTest : public LevelManagerTest, public ::testing::WithParamInterface<LastZoneCase>
    {
    };
}

TEST_P(LastZoneTest, LastZoneTakesTheEndTemplateAndTheBoss)
{
    const LastZoneCase& c = GetParam();
    Level& level = *m_levels[0];
    level.ZoneCount = Vexa::Types::MinMaxInt(c.MinZones, c.MaxZones);
    Enemy* boss = EnemyTemplate(3, true);
    if (c.EndPrefab)
        level.ZoneEndPrefab = ZoneTemplate("arena-end");
    if (c.Boss)
        level.Boss = boss;

    Build(1);

    const auto& zones = Manager()->Zones();
    ASSERT_EQ(zones.size(), c.ExpectedZones);
    for (size_t i = 0; i < zones.size(); ++i)
    {
        const bool last = i + 1 == zones.size();
        // A zone object carries the name of its template, which shows which template was used.
        // Without an end template the last zone is an ordinary arena.
        const std::string expected = (last && c.EndPrefab) ? "ZoneArenaEnd" : "ZoneArena";
        EXPECT_EQ(zones[i]->GetGameObject().GetName(), expected) << "zone " << i;
        int bosses = 0;
        for (const auto& enemy : zones[i]->Enemies())
            bosses += enemy->IsBoss() ? 1 : 0;
        // Counted in every zone, so a boss placed too early fails as surely as a missing one.
        EXPECT_EQ(bosses, (last && c.Boss) ? 1 : 0) << "zone " << i;
        if (last && c.Boss)
        {
            EXPECT_TRUE(zones[i]->Enemies().front()->IsBoss()) << "the boss comes first";
        }
    }
}

// The one-zone cases check that a zone which is both first and last is treated as the last.
INSTANTIATE_TEST_SUITE_P(Cases, LastZoneTest,
                         ::testing::Values(LastZoneCase{"ThreeWithEndAndBoss", 3, 4, true, true, 3},
                                           LastZoneCase{"OneWithEndAndBoss", 1, 1, true, true, 1},
                                           LastZoneCase{"OneWithoutEnd", 1, 1, false, true, 1},
                                           LastZoneCase{"ThreeWithoutEnd", 3, 4, false, true, 3},
                                           LastZoneCase{"ThreeWithoutBoss", 3, 4, true, false, 3}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(LevelManagerTest, DecorIsTenToNineteenPiecesOnWholeCoordinatesBeyondTheZones)
{
    engine::Transform& decor = *Manager()->GetTransform().Find("Decor");
    std::set<int> counts;
    for (int run = 0; run < 12; ++run)
    {
        Build(1);
        Frames(1); // the last level's pieces go at the end of the frame
        const int count = decor.GetChildCount();
        EXPECT_GE(count, 10);
        EXPECT_LE(count, 19);
        // The drawn counts are gathered over twelve builds, so that a count which stays the same
        // for every level is noticed at the end.
        counts.insert(count);
        for (engine::Transform* piece : decor.Children())
        {
            const engine::Vector3 p = piece->GetPosition();
            EXPECT_EQ(p, glm::round(p)) << "whole coordinates";
            EXPECT_GE(p.x, -150.0f);
            // The upper limits are one below round numbers because the draw leaves out its upper
            // end: whole numbers from -150 up to but not including 150 end at 149.
            EXPECT_LE(p.x, 149.0f);
            EXPECT_GE(p.y, -20.0f);
            EXPECT_LE(p.y, 49.0f);
            EXPECT_GE(p.z, 150.0f);
            EXPECT_LE(p.z, 299.0f);
            // A turn about the vertical axis only, by a whole number of degrees.
            const float yaw = std::round(piece->GetLocalEulerAngles().y);
            // Two unit quaternions describe the same rotation when their dot product is 1 or -1,
            // hence the absolute value. Any tilt about x or z would bring it below 1.
            EXPECT_NEAR(std::fabs(glm::dot(piece->GetLocalRotation(), engine::math::Euler(0.0f, yaw, 0.0f))), 1.0f, 1e-5f);
        }
    }
    EXPECT_GT(counts.size(), 1u) << "the count is drawn per level";
}

TEST_F(LevelManagerTest, RebuildingReplacesTheZonesAndTheirEnemies)
{
    Build(1);
    const Zone* first = Manager()->Zones().front().Get();
    const Enemy* enemy = first->Enemies().front().Get();
    // These references turn false once their object is destroyed. The plain pointers above cannot
    // show that and must not be followed after the frame below.
    engine::Ref<const Zone> oldZone(first);
    engine::Ref<const Enemy> oldEnemy(enemy);

    Build(1);
    // The old zones are destroyed at the end of the frame, so they still exist directly after the
    // second build.
    Frames(1);

    EXPECT_FALSE(oldZone) << "the last level's zones are destroyed";
    EXPECT_FALSE(oldEnemy) << "and their enemies with them";
    EXPECT_EQ(Manager()->Zones().size(), 3u);
    EXPECT_EQ(Manager()->CurrentZoneIndex(), 0);
}

TEST_F(LevelManagerTest, ZonesGroundIsBakedIntoTheNavigationMesh)
{
    // Far enough apart that even turned arenas leave a gap between them.
    m_levels[0]->ZoneOffset = engine::Vector3(0, 0, 40);
    Build(1);
    for (const auto& zone : Manager()->Zones())
    {
        engine::NavMeshHit hit;
        // Every shoot point must have walkable ground within half a unit, otherwise the player
        // could not be placed there or sent there.
        ASSERT_TRUE(engine::NavMesh::SamplePosition(zone->ShootPoint()->GetPosition(), hit, 0.5f));
        EXPECT_LT(hit.Distance, 0.5f);
    }
    // The gap between two zones is no ground.
    const engine::Vector3 gap = 0.5f * (Manager()->Zones()[0]->GetTransform().GetPosition() +
                                        Manager()->Zones()[1]->GetTransform().GetPosition());
    // With a spacing of 40 the point halfway between the first two zones lies at z = 20, and no
    // ground may be found within one unit of it.
    engine::NavMeshHit hit;
    EXPECT_FALSE(engine::NavMesh::SamplePosition(gap, hit, 1.0f));
}

TEST_F(LevelManagerTest, NavigationMeshFollowsTheRebuiltLevel)
{
    // The first level puts its zones at z = 0, 30 and 60, the second at 0, 60 and 120. A point at
    // z = 30 therefore has ground in the first level and none in the second.
    m_levels[0]->ZoneOffset = engine::Vector3(0, 0, 30);
    m_levels[1]->ZoneOffset = engine::Vector3(0, 0, 60);
    Build(1);
    Frames(1);
    Build(2);

    engine::NavMeshHit hit;
    EXPECT_TRUE(engine::NavMesh::SamplePosition(Manager()->Zones()[2]->ShootPoint()->GetPosition(), hit, 0.5f));
    EXPECT_FALSE(engine::NavMesh::SamplePosition(engine::Vector3(0, 0, 30), hit, 0.5f))
        << "the second zone of the last level is gone from the mesh";
}

TEST_F(LevelManagerTest, PlayNeverStartsOnTheLastLevelsGround)
{
    m_levels[0]->ZoneOffset = engine::Vector3(0, 0, 30);
    m_levels[1]->ZoneOffset = engine::Vector3(0, 0, 60);
    Build(1);
    Frames(12);
    // The next level is built and played at once, as when play is asked for in the menu's first frame.
    Build(2);
    // No frame runs after the second build, so its bake is still under way at this point.
    engine::NavigationSystem& nav = engine::NavigationSystem::Get();
    ASSERT_TRUE(nav.BakePending()) << "the level's ground bakes while the menu shows";
    // Starting a zone needs paths on the new ground, so the call has to finish a pending bake
    // before it returns.
    Manager()->StartZone();
    EXPECT_FALSE(nav.BakePending()) << "the start of play waited for the bake";
    // The zone in play and every one after it stand on the mesh play started with.
    for (const auto& zone : Manager()->Zones())
        EXPECT_TRUE(nav.Mesh().SamplePosition(zone->ShootPoint()->GetPosition(), 0.5f).has_value());
}

TEST_F(LevelManagerTest, RebuildingDropsTheOldLevelsLinksFromTheNewMesh)
{
    for (const auto& level : m_levels)
        level->ZoneEndPrefab = ZoneTemplate("arena-end");
    m_levels[0]->ZoneOffset = engine::Vector3(0, 0, 30);
    m_levels[1]->ZoneOffset = engine::Vector3(0, 0, 60);
    Build(1);
    Clear(*Manager()->Zones()[0]);
    Frames(1);
    ASSERT_EQ(Manager()->Links().size(), 1u);
    ASSERT_TRUE(Manager()->Links()[0]->IsConnected());
    // Cleared after the first level is set up, so that the message searched for below can come
    // only from the second build.
    m_log.Clear();

    // The next level is built in the same frame as the old one is cleared, before its
    // destruction takes effect: its link must not be carried into the new mesh.
    Build(2);

    EXPECT_FALSE(m_log.Contains("left out of the new mesh")) << "the old level's link was laid again";
    Frames(1);
    EXPECT_TRUE(Manager()->Links().empty());
}

// The links between zones are made with the level but stay out of the navigation until their
// zone is cleared; a new level takes the unused ones of the last with it.
TEST_F(LevelManagerTest, LinksMadeWithTheLevelStayOutOfTheMeshUntilTheirZoneIsCleared)
{
    // Counts the link components present in the scene, whereas Links() holds just those whose zone
    // has been cleared. Comparing the two shows which links wait unused.
    auto linkObjects = [&] {
        return engine::Engine::Get().GetScene().FindObjectsOfType<engine::NavMeshLink>(true).size();
    };
    Build(1);
    Frames(12);
    const size_t zones = Manager()->Zones().size();
    ASSERT_GE(zones, 3u);
    // A chain of n zones has n - 1 gaps, so three zones are built with two links.
    EXPECT_EQ(linkObjects(), zones - 1);
    // Both counts must be 0: the links registered with the navigation system and those laid in its
    // current mesh.
    EXPECT_EQ(engine::NavigationSystem::Get().LinkCount(), 0);
    EXPECT_EQ(engine::NavigationSystem::Get().Mesh().LinkCount(), 0);

    m_states->ChangeState("game");
    // Clearing zone 0 brings in the link to zone 1 alone; the link from zone 1 to zone 2 stays out
    // of both counts.
    Clear(*Manager()->Zones()[0]);
    Frames(1);
    EXPECT_EQ(engine::NavigationSystem::Get().LinkCount(), 1);
    EXPECT_EQ(engine::NavigationSystem::Get().Mesh().LinkCount(), 1);
    ASSERT_EQ(Manager()->Links().size(), 1u);
    EXPECT_TRUE(Manager()->Links()[0]->IsConnected());

    Build(2);
    Frames(1);
    EXPECT_EQ(linkObjects(), Manager()->Zones().size() - 1) << "the last level's links are gone";
    EXPECT_EQ(engine::NavigationSystem::Get().Mesh().LinkCount(), 0);
}

TEST_F(LevelManagerTest, PlayerStandsOnTheFirstShootPoint)
{
    Build(1);

    const Zone& first = *Manager()->Zones().front();
    EXPECT_TRUE(Near(m_player->GetTransform().GetPosition(), first.ShootPoint()->GetPosition()));
    // The position is set directly, and the agent is enabled only when the player is sent to
    // another zone, so nothing steers the player in between.
    EXPECT_FALSE(m_player->GetComponent<engine::NavMeshAgent>()->IsEnabled()) << "Setup switches the agent off";
}

TEST_F(LevelManagerTest, RemainingEnemiesCountsEveryZoneReachedOrNot)
{
    Build(1);
    int total = 0;
    for (const auto& zone : Manager()->Zones())
        total += static_cast<int>(zone->Enemies().size());
    ASSERT_EQ(Manager()->RemainingEnemies(), total);

    // Zone 2 is not in play yet, since the level is still at zone 0. The total must drop by one
    // all the same.
    Kill(*Manager()->Zones()[2]->Enemies().front());

    EXPECT_EQ(Manager()->RemainingEnemies(), total - 1) << "a death in a zone not reached yet counts";
}

TEST_F(LevelManagerTest, ClearingTheFirstZoneLaysOneLinkAndSendsThePlayer)
{
    Build(1);
    Frames(12); // the enemies' agents arrive a moment after placement
    m_states->ChangeState("game");
    Zone& first = *Manager()->Zones()[0];
    Zone& second = *Manager()->Zones()[1];

    // Every death but the last leaves the zone standing.
    for (size_t i = 0; i + 1 < first.Enemies().size(); ++i)
        Kill(*first.Enemies()[i]);
    // Neither the link nor the index may change while one enemy of the zone is left.
    EXPECT_TRUE(Manager()->Links().empty());
    EXPECT_EQ(Manager()->CurrentZoneIndex(), 0);

    Kill(*first.Enemies().back());

    // No frame runs between the last death and these checks, so the link, the new index and the
    // player's destination must all be set within the handling of that death.
    ASSERT_EQ(Manager()->Links().size(), 1u);
    const engine::NavMeshLink& link = *Manager()->Links().front();
    // The link runs from the end point of the cleared zone to the shoot point of the next, which
    // is also where the player is sent.
    EXPECT_TRUE(Near(link.GetWorldStartPoint(), first.EndPoint()->GetPosition()));
    EXPECT_TRUE(Near(link.GetWorldEndPoint(), second.ShootPoint()->GetPosition()));
    EXPECT_EQ(Manager()->CurrentZoneIndex(), 1);
    EXPECT_EQ(Manager()->GetCurrentZone(), &second);
    const engine::NavMeshAgent& agent = *m_player->GetComponent<engine::NavMeshAgent>();
    EXPECT_TRUE(agent.IsEnabled());
    EXPECT_LT(glm::distance(agent.GetDestination(), second.ShootPoint()->GetPosition()), 0.5f);
    // Clearing a zone that is not the last must not change the state; "success" belongs to the end
    // of the chain.
    EXPECT_EQ(m_stateChanges, (std::vector<std::string>{"game"}));
}

namespace
{
    /// Travel between zones on foot (false) or by jumping across the link (true).
    class ZoneTravelTest : public LevelManagerTest, public ::testing::WithParamInterface<bool>
    {
    };
}

TEST_P(ZoneTravelTest, NextZoneStartsOnlyWhenThePlayerArrives)
{
    m_levels[0]->JumpBetweenZones = GetParam();
    Build(1);
    Frames(12);
    m_states->ChangeState("game");
    Zone& second = *Manager()->Zones()[1];
    Clear(*Manager()->Zones()[0]);
    // Taken when the player is sent off, so that the final position can be compared with where it
    // was told to go.
    const engine::Vector3 destination = m_player->GetComponent<engine::NavMeshAgent>()->GetDestination();

    const Enemy& waiting = *second.Enemies().front();
    ASSERT_NE(waiting.Agent(), nullptr);
    Frames(2);
    // An agent with a path is the sign that its zone has started. It must have none yet, although
    // zone 1 has been the current zone since the clearing.
    EXPECT_FALSE(waiting.Agent()->HasPath()) << "zone 1 stands while the player is on its way";

    // The travel crosses the link and ends on zone 1's shoot point; the arrival starts the zone.
    bool jumped = false;
    // Runs until an enemy of zone 1 gets a path, for at most 600 frames. The jump is remembered in
    // a flag because the player has landed again by the time the loop ends.
    for (int i = 0; i < 600 && !waiting.Agent()->HasPath(); ++i)
    {
        Frames(1);
        jumped = jumped || m_player->IsJumping();
    }
    EXPECT_EQ(jumped, GetParam());
    EXPECT_TRUE(waiting.Agent()->HasPath());
    EXPECT_LT(glm::distance(m_player->GetTransform().GetPosition(), destination), 0.6f)
        << "the zone started once the player stood at its shoot point";
}

INSTANTIATE_TEST_SUITE_P(WalkAndJump, ZoneTravelTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Jump" : "Walk"); });

TEST_F(LevelManagerTest, ClearingTheLastZoneWinsOnceWithoutALink)
{
    Build(1);
    Frames(12);
    m_states->ChangeState("game");
    // The list is copied, so the loop does not depend on what the manager does with its own list
    // while zones are being cleared.
    const auto zones = Manager()->Zones();
    for (const auto& zone : zones)
        Clear(*zone);

    EXPECT_EQ(m_stateChanges, (std::vector<std::string>{"game", "success"}));
    // After the win the index is one past the last zone, 3 for three zones, and the current zone
    // is null; callers have to expect that.
    EXPECT_EQ(Manager()->CurrentZoneIndex(), 3);
    EXPECT_EQ(Manager()->GetCurrentZone(), nullptr);
    EXPECT_EQ(Manager()->Links().size(), 2u) << "no link leaves the last zone";

    // A later death, and any further check, change nothing.
    Manager()->CheckZone();
    EXPECT_EQ(m_stateChanges, (std::vector<std::string>{"game", "success"}));
    EXPECT_EQ(Manager()->CurrentZoneIndex(), 3);
}

// The state is never changed to "game" here, yet clearing zone 0 still moves the index on.
TEST_F(LevelManagerTest, ZoneCheckCountsDeathsOutsidePlay)
{
    Build(1);
    Clear(*Manager()->Zones()[0]);

    EXPECT_EQ(Manager()->CurrentZoneIndex(), 1) << "the check does not look at the state";
}

TEST_F(LevelManagerTest, StartZoneIsSafeToRepeatAndDoesNothingAfterTheWin)
{
    Build(1);
    Frames(12);
    Manager()->StartZone();
    Manager()->StartZone();
    const Enemy& enemy = *Manager()->Zones()[0]->Enemies().front();
    EXPECT_TRUE(enemy.Agent()->HasPath());

    // The shared asset is changed in place, and the next build reads the new count of one zone.
    // Clearing that zone wins the level, so the last StartZone finds no current zone and has to
    // return without effect.
    m_levels[0]->ZoneCount = Vexa::Types::MinMaxInt(1, 1);
    Build(1);
    Clear(*Manager()->Zones()[0]);
    Manager()->StartZone();
    EXPECT_EQ(Manager()->GetCurrentZone(), nullptr);
}

TEST_F(LevelManagerTest, NoLevelAssetLogsAndBuildsNothing)
{
    // Emptied before the manager is first asked for, so it is created with an empty list.
    m_levels.clear();
    Build(1);

    EXPECT_TRUE(Manager()->Zones().empty());
    EXPECT_TRUE(m_log.Contains("m_levels holds no level asset"));
}

namespace
{
    // Offset is the largest step between neighbouring zones, and Zones names the templates from
    // which all but the last zone are drawn.
    struct ChainCase
    {
        const char* Name;
        engine::Vector3 Offset;
        std::vector<std::string> Zones;
    };

    class ZoneChainWalkTest : public LevelManagerTest, public ::testing::WithParamInterface<ChainCase>
    {
    };
}

TEST_P(ZoneChainWalkTest, EveryLinkJoinsItsZonesIntoOneWalkableWay)
{
    for (const auto& level : m_levels)
    {
        level->ZoneOffset = GetParam().Offset;
        level->ZonePrefabs.clear();
        for (const std::string& zone : GetParam().Zones)
            level->ZonePrefabs.push_back(ZoneTemplate(zone));
        level->ZoneEndPrefab = ZoneTemplate("arena-end");
    }
    // Templates, heights and turns are drawn anew for each build, so twelve runs try a range of
    // chains for every case.
    for (int run = 0; run < 12; ++run)
    {
        Build(1);
        const auto zones = Manager()->Zones();
        // One zone after the other, each link laid on a mesh that already holds the last one.
        for (size_t i = 0; i + 1 < zones.size(); ++i)
        {
            Clear(*zones[i]);
            Frames(1);
        }
        ASSERT_EQ(Manager()->Links().size(), zones.size() - 1);
        for (size_t i = 0; i + 1 < zones.size(); ++i)
        {
            EXPECT_TRUE(Manager()->Links()[i]->IsConnected()) << "run " << run << " link " << i;
            // A path between neighbouring shoot points has to cross their link. Only Complete will
            // do, since a path that ends early would leave the player standing between the zones.
            const engine::NavPath path = engine::NavigationSystem::Get().Mesh().FindPath(
                zones[i]->ShootPoint()->GetPosition(), zones[i + 1]->ShootPoint()->GetPosition());
            EXPECT_EQ(path.Status, engine::NavPathStatus::Complete)
                << "run " << run << ": zone " << i << " at " << zones[i]->GetTransform().GetPosition().x << ", "
                << zones[i]->GetTransform().GetPosition().y << ", " << zones[i]->GetTransform().GetPosition().z
                << " to the next at " << zones[i + 1]->GetTransform().GetPosition().x << ", "
                << zones[i + 1]->GetTransform().GetPosition().y << ", " << zones[i + 1]->GetTransform().GetPosition().z;
        }
        Frames(1);
    }
}

// The offsets of the shipped levels, with their zone templates: turned or not, no two zones of
// a chain may touch, or the way would end on the neighbour's ground.
INSTANTIATE_TEST_SUITE_P(Offsets, ZoneChainWalkTest,
                         ::testing::Values(ChainCase{"StraightArenas", engine::Vector3(0, 0, 30), {"arena"}},
                                           ChainCase{"SteppedMix", engine::Vector3(0, -2, 30), {"arena", "bridge"}},
                                           ChainCase{"SwervingMix", engine::Vector3(2, -4, 30), {"arena", "bridge"}},
                                           ChainCase{"WideSwervingMix", engine::Vector3(3, -5, 30), {"arena", "bridge"}}),
                         [](const auto& info) { return std::string(info.param.Name); });

namespace
{
    // First and Second are content names of zone templates, with the second placed behind the
    // first along z. Their order matters, because the far end of one ground faces the near end of
    // the other.
    struct NeighbourCase
    {
        const char* Name;
        const char* First;
        const char* Second;
    };

    class ZoneNeighbourTest : public LevelManagerTest, public ::testing::WithParamInterface<NeighbourCase>
    {
    };
}

// Two zones one step apart, the second a little higher than a step the agents climb, and each
// ground that may turn turned corner-first towards the other: their grounds stay apart, so each
// zone's way from shoot point to end point is its own.
TEST_P(ZoneNeighbourTest, GroundsOfNeighbouringZonesNeverTouch)
{
    // Within a step the agents climb, and a little above one.
    for (const float rise : {0.3f, 0.5f})
    {
        Zone* first = engine::Instantiate(*ZoneTemplate(GetParam().First));
        Zone* second = engine::Instantiate(*ZoneTemplate(GetParam().Second));
        second->GetTransform().SetPosition(engine::Vector3(0.0f, rise, 30.0f));
        for (Zone* zone : {first, second})
        {
            engine::Transform& mesh = *zone->GetTransform().Find("Mesh");
            // A rotation other than identity in the template marks a ground that may be turned,
            // and the others are left as they are. At 45 degrees a square reaches about 1.41 times
            // as far towards its neighbour as when it faces it squarely.
            if (mesh.GetLocalRotation() != engine::math::Identity())
                mesh.SetLocalRotation(engine::math::Euler(0.0f, 45.0f, 0.0f));
        }
        // The mesh is baked from these two zones alone and from their "Ground" layer, so nothing
        // else in the scene can bridge the gap.
        std::vector<engine::GameObject*> roots{&first->GetGameObject(), &second->GetGameObject()};
        ASSERT_TRUE(engine::NavigationSystem::Get().BakeFromColliders(roots, engine::LayerMask::GetMask("Ground")).Ok);

        const engine::NavMesh& mesh = engine::NavigationSystem::Get().Mesh();
        for (Zone* zone : {first, second})
        {
            // Each zone must be walkable by itself. Otherwise the check below would also pass when
            // ground is simply missing, since that leaves no complete path either.
            EXPECT_EQ(mesh.FindPath(zone->ShootPoint()->GetPosition(), zone->EndPoint()->GetPosition()).Status,
                      engine::NavPathStatus::Complete)
                << zone->GetGameObject().GetName() << ", rise " << rise;
        }
        EXPECT_NE(mesh.FindPath(first->EndPoint()->GetPosition(), second->ShootPoint()->GetPosition()).Status,
                  engine::NavPathStatus::Complete)
            << "only a link joins the two, rise " << rise;
        // Removed at once because no frame runs inside this loop; a delayed destruction would
        // leave the pair standing beside the next one.
        engine::DestroyImmediate(&first->GetGameObject());
        engine::DestroyImmediate(&second->GetGameObject());
    }
}

INSTANTIATE_TEST_SUITE_P(ShippedZones, ZoneNeighbourTest,
                         ::testing::Values(NeighbourCase{"ArenaArena", "arena", "arena"},
                                           NeighbourCase{"ArenaStrip", "arena", "bridge"},
                                           NeighbourCase{"StripArena", "bridge", "arena"},
                                           NeighbourCase{"StripStrip", "bridge", "bridge"},
                                           NeighbourCase{"ArenaEnd", "arena", "arena-end"},
                                           NeighbourCase{"StripEnd", "bridge", "arena-end"}),
                         [](const auto& info) { return std::string(info.param.Name); });

namespace
{
    struct ClearOrderCase
    {
        const char* Name;
        /// Zones whose enemies all die, in this order, before the player leaves zone 0 ...
        std::vector<int> Ahead;
        /// ... and the zone in play once zone 0 is cleared too (3: the level is won).
        int ZoneAfter;
    };

    class ZonesClearedAhead : public LevelManagerTest, public ::testing::WithParamInterface<ClearOrderCase>
    {
    };
}

// Throws reach past the zone in play: zones cleared from afar are passed over, each with its
// link, and the player is sent straight to the first zone with enemies left.
TEST_P(ZonesClearedAhead, ClearingTheZoneInPlayPassesOverEveryZoneAlreadyCleared)
{
    Build(1);
    Frames(12);
    m_states->ChangeState("game");
    const auto zones = Manager()->Zones();
    // The order of the clearings is part of the case: with {2, 1} the last zone is emptied before
    // the middle one.
    for (int index : GetParam().Ahead)
        Clear(*zones[static_cast<size_t>(index)]);
    EXPECT_EQ(Manager()->CurrentZoneIndex(), 0) << "the zone in play still has enemies";

    Clear(*zones[0]);

    const int after = GetParam().ZoneAfter;
    EXPECT_EQ(Manager()->CurrentZoneIndex(), after);
    // A link is used for each zone passed, but none leaves the last zone. Ending at zone 1 gives
    // one link and ending at zone 2 gives two, and the win, with index 3, still gives min(3, 2) =
    // 2.
    EXPECT_EQ(Manager()->Links().size(), static_cast<size_t>(std::min(after, 2)));
    if (after == 3)
    {
        EXPECT_EQ(m_stateChanges, (std::vector<std::string>{"game", "success"}));
        // A won level has no next zone: index 3 would read past the end of the three zones below.
        return;
    }
    const engine::NavMeshAgent& agent = *m_player->GetComponent<engine::NavMeshAgent>();
    EXPECT_LT(glm::distance(agent.GetDestination(), zones[static_cast<size_t>(after)]->ShootPoint()->GetPosition()), 0.5f);
}

// With zone 1 cleared ahead, clearing zone 0 passes over it and stops at 2. With zone 2 cleared
// ahead, zone 1 still has enemies and the level stops there. With both cleared, nothing is left
// and the level is won.
INSTANTIATE_TEST_SUITE_P(Orders, ZonesClearedAhead,
                         ::testing::Values(ClearOrderCase{"NextZone", {1}, 2}, ClearOrderCase{"LastZone", {2}, 1},
                                           ClearOrderCase{"BothAhead", {2, 1}, 3}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The player travels over a cleared zone (walking through it, or landing on its shoot point
// between two jumps) and the zone after it starts when the player stands there, not before.
TEST_P(ZoneTravelTest, TravelOverAClearedZoneStartsTheZoneAfterItOnArrival)
{
    m_levels[0]->JumpBetweenZones = GetParam();
    Build(1);
    Frames(12);
    m_states->ChangeState("game");
    const auto zones = Manager()->Zones();
    // Zone 1 goes first, while zone 0 is still in play. Clearing zone 0 then moves the index from
    // 0 straight to 2, and the player has two links to cross.
    Clear(*zones[1]);
    Clear(*zones[0]);
    ASSERT_EQ(Manager()->CurrentZoneIndex(), 2);

    const Enemy& waiting = *zones[2]->Enemies().front();
    int jumps = 0;
    bool wasJumping = false;
    for (int i = 0; i < 1200 && !waiting.Agent()->HasPath(); ++i)
    {
        Frames(1);
        // A jump is counted where IsJumping turns from false to true, so the landing on zone 1 has
        // to be visible for at least one frame; two jumps merged into one would count as 1.
        if (m_player->IsJumping() && !wasJumping)
            ++jumps;
        wasJumping = m_player->IsJumping();
    }
    // Two links lie on the way from zone 0 to zone 2, which means two jumps, or none when the
    // player walks.
    EXPECT_EQ(jumps, GetParam() ? 2 : 0);
    ASSERT_TRUE(waiting.Agent()->HasPath()) << "the zone after the cleared one never started";
    EXPECT_LT(glm::distance(m_player->GetTransform().GetPosition(), zones[2]->ShootPoint()->GetPosition()), 0.6f)
        << "it started before the player stood on its shoot point";
}

// A zone with nobody in it has no death to check it: starting it moves the level on.
TEST_F(LevelManagerTest, StartingAZoneWithoutEnemiesSendsThePlayerOn)
{
    // The enemy spawner has no places under it, so no enemy can be set in this zone. The ground
    // box is 1 high and centred at y = -0.5, which puts its top at 0, level with both points, and
    // it reaches from z = -10 to 10, so the points at -9 and 9 stand on it.
    Zone* empty = Template(R"({"name": "EmptyArena", "components": [{"type": "Zone"}], "children": [
        {"name": "Mesh", "layer": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "m_size": [20, 1, 20]}]},
        {"name": "ShootPoint", "position": [0, 0, -9]}, {"name": "EndPoint", "position": [0, 0, 9]},
        {"name": "Spawners", "children": [{"name": "Enemies"}, {"name": "Obstacles"}]}]})")
                      ->GetComponent<Zone>();
    m_levels[0]->ZonePrefabs = {empty};
    // Only zone 0 uses the empty template. With two zones the second is built from the end
    // template, which gives the player somewhere to be sent.
    m_levels[0]->ZoneEndPrefab = ZoneTemplate("arena-end");
    m_levels[0]->ZoneCount = Vexa::Types::MinMaxInt(2, 2);
    Build(1);
    ASSERT_TRUE(Manager()->Zones()[0]->Enemies().empty());
    Frames(12);
    m_states->ChangeState("game");

    Manager()->StartZone(); // as "game" does

    // StartZone itself has to check the zone it starts. It finds no enemies, uses the link and
    // moves on to zone 1 within the same call.
    EXPECT_EQ(Manager()->CurrentZoneIndex(), 1);
    EXPECT_EQ(Manager()->Links().size(), 1u);
    const engine::NavMeshAgent& agent = *m_player->GetComponent<engine::NavMeshAgent>();
    EXPECT_LT(glm::distance(agent.GetDestination(), Manager()->Zones()[1]->ShootPoint()->GetPosition()), 0.5f);
}

// The level is won (or lost) while the player is still jumping to the next zone, and "menu" builds
// the next level: the player must stay where the new level put it and nothing may start.
TEST_F(LevelManagerTest, NewLevelBuiltDuringAJumpKeepsThePlayerOnItsFirstShootPoint)
{
    for (const auto& level : m_levels)
        level->JumpBetweenZones = true;
    Build(1);
    Frames(12);
    m_states->ChangeState("game");
    Clear(*Manager()->Zones()[0]);
    // Waits for the player to walk to the link and take off, for at most 600 frames; the assertion
    // below stops the test if that never happens.
    for (int i = 0; i < 600 && !m_player->IsJumping(); ++i)
        Frames(1);
    ASSERT_TRUE(m_player->IsJumping());
    Frames(20);

    m_states->ChangeState("menu");
    // The build comes while the jump belongs to the old level, so placing the player also has to
    // end the jump and its pending arrival.
    Build(2);
    // Enough frames for a leftover jump to move the player or to report an arrival that starts a
    // zone, if either had survived the build.
    Frames(180);

    const Zone& first = *Manager()->Zones().front();
    // The tolerance is far tighter than the 0.5 or 0.6 used for travel, because the player should
    // not have moved at all.
    EXPECT_LT(glm::distance(m_player->GetTransform().GetPosition(), first.ShootPoint()->GetPosition()), 1e-3f);
    EXPECT_EQ(Manager()->CurrentZoneIndex(), 0);
    for (const auto& zone : Manager()->Zones())
    {
        for (const auto& enemy : zone->Enemies())
            EXPECT_FALSE(enemy->Agent() && enemy->Agent()->HasPath()) << "an enemy of the new level walks in the menu";
    }
}

// A fall can leave a ragdoll stuck below the ground while its character gets up and walks on: the
// character reaching the player must lose the level although no part of the body touches it.
TEST_F(LevelManagerTest, EnemyWhoseRagdollIsStuckBelowTheGroundStillLosesTheLevelOnReachingThePlayer)
{
    Build(1);
    Frames(12);
    m_states->ChangeState("game");
    Manager()->StartZone();
    for (const auto& enemy : Manager()->Zones()[0]->Enemies())
    {
        for (engine::Rigidbody* body : enemy->Puppet()->GetComponentsInChildren<engine::Rigidbody>())
        {
            // Made kinematic before being moved, so that physics neither pushes the part back up
            // nor lets it fall further, and the body stays 4 units below its place.
            body->SetKinematic(true);
            body->GetTransform().SetPosition(body->GetTransform().GetPosition() - engine::Vector3(0.0f, 4.0f, 0.0f));
        }
    }

    // Runs for at most 3600 frames and ends on any change of state. Reading the last entry is
    // valid because "game" was recorded above.
    for (int i = 0; i < 60 * 60 && m_stateChanges.back() == "game"; ++i)
        Frames(1);

    EXPECT_EQ(m_stateChanges, (std::vector<std::string>{"game", "failed"}));
}

