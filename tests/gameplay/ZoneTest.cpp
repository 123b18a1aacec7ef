/*
 * Checks how a zone fills its spawn points with enemies or obstacles, reports when it is cleared,
 * and turns or mirrors its ground. A small JSON template is built for the case at hand, and the
 * zones put to use are copies made from it with Instantiate. Random outcomes are tested by
 * repetition: many copies are made, each is checked against what is allowed, and the spread over
 * all of them is checked at the end. Where a test needs a known number of enemies, it asks for a
 * minimum one below the number of spawn points, which leaves a single possible count.
 */
#include "support/GameplayTestSupport.h"

#include "engine/nav/NavigationSystem.h"
#include "engine/physics/LayerMask.h"

#include <cmath>
#include <set>

using gameplaytest::GameplayTest;

namespace
{
    /// Zones built from a template with a chosen number of spawn points of each kind.
    class ZoneTest : public GameplayTest
    {
    protected:
        /// A 20 m square zone with `enemies` and `obstacles` spawn points on a line across it.
        Zone* ZoneWith(int enemies, int obstacles, bool rotate = false, bool flip = false)
        {
            // Points are 3 m apart from x = -8, so five of them stand at -8, -5, -2, 1 and 4. Up
            // to six stay inside the ground, which ends at x = 10; a seventh would land on its
            // edge. A count of 0 gives an empty list, which is still valid JSON.
            auto points = [](int count, float z) {
                std::string list;
                for (int i = 0; i < count; ++i)
                    list += (i ? ", " : "") + std::string(R"({"name": "P)") + std::to_string(i) + R"(", "position": [)" +
                            std::to_string(-8 + 3 * i) + ", 0, " + std::to_string(z) + "]}";
                return list;
            };
            // The ground box is 1 m high and centred at y = -0.5, which puts its top at y = 0,
            // level with the spawn points. Its "Ground" layer is what the navigation bake selects
            // by.
            const std::string json = R"({"name": "TestZone", "components": [{"type": "Zone", "m_shouldRotate": )" +
                                     std::string(rotate ? "true" : "false") + R"(, "m_shouldFlip": )" + (flip ? "true" : "false") +
                                     R"(}], "children": [
                {"name": "Mesh", "layer": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "m_size": [20, 1, 20]}]},
                {"name": "ShootPoint", "position": [0, 0, -8]},
                {"name": "EndPoint", "position": [0, 0, 8]},
                {"name": "Spawners", "children": [
                  {"name": "Enemies", "children": [)" + points(enemies, 4.0f) + R"(]},
                  {"name": "Obstacles", "children": [)" + points(obstacles, -2.0f) + R"(]}]}]})";
            return Template(json)->GetComponent<Zone>();
        }

        // Counted from the object tree, since obstacles do not appear in the zone's enemy list.
        static int ObstacleCount(const Zone& zone)
        {
            return static_cast<int>(zone.GetGameObject().GetComponentsInChildren<Obstacle>().size());
        }
    };

    struct CountCase
    {
        const char* Name;
        bool Obstacles;
        int Spawners;
        int Minimum;
        bool Boss;
        // The exact set of counts that must come up: one outside it fails at once, one that never
        // appears fails after the last trial.
        std::set<int> Allowed;
    };

    class ZoneCountTest : public ZoneTest, public ::testing::WithParamInterface<CountCase>
    {
    };
}

TEST_P(ZoneCountTest, CountFollowsTheSpawnPointsAndTheMinimum)
{
    const CountCase& c = GetParam();
    // Only the kind under test gets spawn points; the other list stays empty.
    const Zone& source = *ZoneWith(c.Obstacles ? 0 : c.Spawners, c.Obstacles ? c.Spawners : 0);
    const std::vector<engine::Ref<Enemy>> enemies = {EnemyTemplate(1)};
    Enemy* boss = c.Boss ? EnemyTemplate(3, true) : nullptr;
    const std::vector<engine::Ref<Obstacle>> obstacles = {ObstacleTemplate()};

    std::set<int> seen;
    // With three equally likely counts, 24 trials miss one of them about once in 5,600 runs.
    for (int trial = 0; trial < 24; ++trial)
    {
        Zone* zone = engine::Instantiate(source);
        int count = 0;
        if (c.Obstacles)
        {
            zone->SetupObstacles(obstacles, c.Minimum);
            count = ObstacleCount(*zone);
            EXPECT_TRUE(zone->Enemies().empty()) << "obstacles are not recorded as enemies";
        }
        else
        {
            zone->SetupEnemies(enemies, boss, c.Minimum);
            count = static_cast<int>(zone->Enemies().size());
            // The boss takes the first place in the list and is part of the total, not added to
            // it.
            for (size_t k = 0; k < zone->Enemies().size(); ++k)
                EXPECT_EQ(zone->Enemies()[k]->IsBoss(), c.Boss && k == 0) << "enemy " << k;
        }
        EXPECT_TRUE(c.Allowed.count(count)) << "count " << count;
        seen.insert(count);
        engine::DestroyImmediate(&zone->GetGameObject());
    }
    EXPECT_EQ(seen, c.Allowed) << "every allowed count comes up";
}

// The count runs from the minimum up to one less than the spawn points: 5 points with minimum 2
// give 2, 3 or 4. When the minimum reaches the number of points, every point is filled, so 1 point
// with minimum 2 gives 1.
INSTANTIATE_TEST_SUITE_P(
    Rule, ZoneCountTest,
    ::testing::Values(CountCase{"FiveSpawnersMinimumTwo", false, 5, 2, false, {2, 3, 4}},
                      CountCase{"TwoSpawnersMinimumTwo", false, 2, 2, false, {2}},
                      CountCase{"OneSpawnerMinimumTwo", false, 1, 2, false, {1}},
                      CountCase{"NoSpawner", false, 0, 2, false, {0}},
                      CountCase{"MinimumReachesTheSpawners", false, 4, 4, false, {4}},
                      CountCase{"BossWithThreeSpawners", false, 3, 2, true, {2}},
                      CountCase{"BossWithFourSpawners", false, 4, 2, true, {2, 3}},
                      CountCase{"ThreeObstacleSpotsMinimumZero", true, 3, 0, false, {0, 1, 2}},
                      CountCase{"FourObstacleSpotsMinimumTwo", true, 4, 2, false, {2, 3}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ZoneTest, EachSpawnPointHoldsOneEnemyFacingTheShootPoint)
{
    Zone* zone = engine::Instantiate(*ZoneWith(5, 0));
    // Moved off the origin before the enemies are placed, so that mixing local and world positions
    // would show as a wrong facing: the shoot point is now at (3, 1, 22).
    zone->GetTransform().SetPosition(engine::Vector3(3, 1, 30));
    zone->SetupEnemies({EnemyTemplate(1)}, nullptr, 4);

    ASSERT_EQ(zone->Enemies().size(), 4u);
    std::set<const engine::Transform*> used;
    const engine::Transform* spawners = zone->GetTransform().Find("Spawners/Enemies");
    const engine::Vector3 shoot = zone->ShootPoint()->GetPosition();
    for (const auto& enemy : zone->Enemies())
    {
        const engine::Transform* spawner = enemy->GetTransform().GetParent();
        ASSERT_NE(spawner, nullptr);
        EXPECT_EQ(spawner->GetParent(), spawners) << "enemies stand on the zone's spawn points";
        EXPECT_TRUE(used.insert(spawner).second) << "one enemy per spawn point";
        const engine::Vector3 toShoot = glm::normalize(shoot - enemy->GetTransform().GetPosition());
        // A dot product of 0.9999 allows a deviation of about 0.8 degrees.
        EXPECT_GT(glm::dot(enemy->GetTransform().Forward(), toShoot), 0.9999f);
        EXPECT_EQ(enemy->GetZone(), zone);
    }
}

TEST_F(ZoneTest, ClearedAndRemainingCountOnlyLivingEnemies)
{
    Zone* empty = engine::Instantiate(*ZoneWith(0, 0));
    EXPECT_TRUE(empty->IsCleared()) << "a zone without enemies";
    EXPECT_EQ(empty->RemainingEnemies(), 0);

    Zone* zone = engine::Instantiate(*ZoneWith(4, 0));
    zone->SetupEnemies({EnemyTemplate(2)}, nullptr, 3);
    ASSERT_EQ(zone->Enemies().size(), 3u);
    EXPECT_FALSE(zone->IsCleared());
    EXPECT_EQ(zone->RemainingEnemies(), 3);

    Enemy& first = *zone->Enemies()[0];
    first.Hit(false, nullptr, false, false);
    EXPECT_EQ(zone->RemainingEnemies(), 3) << "a wounded enemy still counts";
    Kill(first);
    EXPECT_EQ(zone->RemainingEnemies(), 2);

    Clear(*zone);
    EXPECT_TRUE(zone->IsCleared());
    EXPECT_EQ(zone->RemainingEnemies(), 0);
    // The list's size therefore can't stand in for the number still alive.
    EXPECT_EQ(zone->Enemies().size(), 3u) << "the dead stay in the list";
    Frames(5);
    EXPECT_TRUE(zone->IsCleared()) << "and the zone stays cleared";
}

TEST_F(ZoneTest, EnableEnemiesSendsEveryEnemyOnItsWay)
{
    Zone* zone = engine::Instantiate(*ZoneWith(4, 0));
    zone->SetupEnemies({EnemyTemplate(1)}, nullptr, 3);
    engine::GameObject* root = &zone->GetGameObject();
    // The bake takes a span of root objects, hence the address of a local pointer and a length of
    // 1. The paths checked at the end need this mesh.
    ASSERT_TRUE(engine::NavigationSystem::Get().BakeFromColliders({&root, 1}, engine::LayerMask::GetMask("Ground")).Ok);
    Frames(12); // the agents come a moment after placement
    Kill(*zone->Enemies()[0]);

    zone->EnableEnemies();
    // The second call must leave the enemies with their paths, and both calls meet a dead enemy at
    // index 0, which the loop below leaves out.
    zone->EnableEnemies();

    for (size_t k = 1; k < zone->Enemies().size(); ++k)
        EXPECT_TRUE(zone->Enemies()[k]->Agent()->HasPath()) << "enemy " << k;
}

TEST_F(ZoneTest, FlipMirrorsAboutHalfTheGroundsAndNothingElse)
{
    const Zone& source = *ZoneWith(3, 2, false, true);
    int mirrored = 0;
    constexpr int c_Copies = 200;
    for (int i = 0; i < c_Copies; ++i)
    {
        // No frame runs before the scale is read, so the flip has to be done by the time
        // Instantiate returns.
        Zone* zone = engine::Instantiate(source);
        const engine::Vector3 scale = zone->GetTransform().Find("Mesh")->GetLocalScale();
        EXPECT_TRUE(scale == engine::Vector3(1, 1, 1) || scale == engine::Vector3(-1, 1, 1));
        mirrored += scale.x < 0.0f ? 1 : 0;
        for (const char* part : {"ShootPoint", "EndPoint", "Spawners/Enemies/P2", "Spawners/Obstacles/P1"})
        {
            const engine::Transform* t = zone->GetTransform().Find(part);
            EXPECT_EQ(t->GetLocalScale(), engine::Vector3(1, 1, 1)) << part;
            // P2 stands at x = -2 and P1 at x = -5, so mirroring one of their parents would move
            // them even though their own scale stayed 1.
            EXPECT_EQ(t->GetPosition(), source.GetTransform().Find(part)->GetPosition()) << part;
        }
        engine::DestroyImmediate(&zone->GetGameObject());
    }
    // For a fair choice, 200 copies give 100 on average with a standard deviation of about 7, so
    // these bounds lie over four deviations out.
    EXPECT_GT(mirrored, 70);
    EXPECT_LT(mirrored, 130);
}

TEST_F(ZoneTest, RotationTurnsTheGroundByWholeDegrees)
{
    const Zone& source = *ZoneWith(3, 0, true, false);
    std::set<int> angles;
    for (int i = 0; i < 60; ++i)
    {
        Zone* zone = engine::Instantiate(source);
        const engine::Transform& mesh = *zone->GetTransform().Find("Mesh");
        const float yaw = mesh.GetLocalEulerAngles().y;
        const float whole = std::round(yaw);
        // A quaternion and its negative are the same rotation, hence the absolute value. The
        // tolerance accepts about 0.16 degrees, so a turn by half a degree would fail.
        EXPECT_NEAR(std::fabs(glm::dot(mesh.GetLocalRotation(), engine::math::Euler(0.0f, whole, 0.0f))), 1.0f, 1e-6f)
            << "a turn about the vertical by a whole number of degrees";
        // A yaw just under 360 rounds up to 360 and is folded into 0.
        angles.insert(static_cast<int>(whole) % 360);
        EXPECT_EQ(zone->ShootPoint()->GetLocalRotation(), engine::math::Identity()) << "the points do not turn";
        engine::DestroyImmediate(&zone->GetGameObject());
    }
    // Sixty draws from 360 equally likely angles give about 55 different ones, as some repeat.
    EXPECT_GT(angles.size(), 40u);
}

TEST_F(ZoneTest, TemplateWithoutItsPartsIsNamedByTheLevelCheck)
{
    // The end point and the spawners are absent too, but the message names only the shoot point. A
    // complete template gives an empty message.
    Zone* broken = Template(R"({"name": "Broken", "components": [{"type": "Zone"}], "children": [{"name": "Mesh"}]})")
                       ->GetComponent<Zone>();
    EXPECT_EQ(Level::CheckZoneTemplate(*broken), "the zone template \"Broken\" has no child \"ShootPoint\"");
    EXPECT_EQ(Level::CheckZoneTemplate(*ZoneTemplate("arena")), "");
}
