/*
 * Drives navigation through a headless engine: the NavSceneTest fixture bakes two platforms from
 * their colliders, and the tests sample the mesh, bake again and let agents walk. Agents come into
 * play as frames run, so most tests step at least one before they give orders or read positions.
 * The themes are that the static query agrees with the system, that agents outlast failed and new
 * bakes, that transforms are written before LateUpdate, and that equal runs end in equal
 * positions.
 */
#include "NavSceneTest.h"

#include "engine/nav/NavMeshGeometry.h"
#include "engine/nav/NavMeshHit.h"
#include "engine/scene/Behaviour.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>

namespace engine::test
{
    namespace
    {
        using World = NavTestWorld;

        struct SampleCase
        {
            const char* Name;
            glm::vec3 Point;
            float MaxDistance;
            // Said apart from the point, so a row that expects a miss can leave `Nearest` at zero
            // without claiming a hit at the origin.
            bool Found;
            /// Where the hit lies across the ground, when found.
            glm::vec3 Nearest;
        };

        // Lets gtest print a failing parameter by its name; without an operator it would fall back
        // to dumping the struct's bytes.
        std::ostream& operator<<(std::ostream& out, const SampleCase& c) { return out << c.Name; }

        // A's walkable top is x in [−4.7, 4.7], z in [0.3, 19.7] at about y = 0 (eroded by the
        // agent radius); B's starts at z = 24.3.
        const SampleCase c_SampleCases[] = {
            {"OnTheGround", {1.0f, 0.0f, 5.0f}, 0.5f, true, {1.0f, 0.0f, 5.0f}},
            {"AboveTheGroundWithinReach", {1.0f, 1.5f, 5.0f}, 2.0f, true, {1.0f, 0.0f, 5.0f}},
            {"AboveTheGroundOutOfReach", {1.0f, 1.5f, 5.0f}, 1.0f, false, {}},
            {"BesideTheBorderWithinReach", {6.0f, 0.0f, 5.0f}, 1.5f, true, {4.7f, 0.0f, 5.0f}},
            {"BesideTheBorderOutOfReach", {6.0f, 0.0f, 5.0f}, 1.0f, false, {}},
            {"InTheGapNearerToA", {0.0f, 0.0f, 21.0f}, 2.0f, true, {0.0f, 0.0f, 19.7f}},
            // The search box reaches A's corner, but the sphere of reach does not.
            {"ReachedOnlyAlongTheDiagonal", {6.2f, 0.0f, 21.0f}, 1.6f, false, {}},
            {"FarAway", {0.0f, 0.0f, 100.0f}, 50.0f, false, {}},
            {"NoReachAtAll", {1.0f, 0.5f, 5.0f}, 0.0f, false, {}},
        };
    }

    // The fixture already derives from testing::Test, so the parameter comes in through
    // WithParamInterface; TestWithParam would add a second Test base.
    class NavigationSystemSampleTest : public NavSceneTest, public testing::WithParamInterface<SampleCase>
    {
    };

    TEST_P(NavigationSystemSampleTest, FindsTheNearestPointOnlyWithinReach)
    {
        const SampleCase& c = GetParam();
        NavMeshHit hit;
        const bool found = NavMesh::SamplePosition(c.Point, hit, c.MaxDistance, NavMesh::c_AllAreas);
        ASSERT_EQ(found, c.Found);
        EXPECT_EQ(hit.Hit, c.Found);
        if (!c.Found)
        {
            // A miss carries an infinite distance, so it can't pass for the nearer one when
            // distances are compared.
            EXPECT_TRUE(std::isinf(hit.Distance));
            return;
        }
        EXPECT_LT(World::Across(hit.Position, c.Nearest), 0.12f);
        EXPECT_LT(std::abs(hit.Position.y), 0.15f);
        // The distance is measured in space from the point asked about, height included: 1.5 m
        // above the ground gives about 1.5, not 0.
        EXPECT_NEAR(hit.Distance, glm::distance(c.Point, hit.Position), 1e-5f);
        EXPECT_LE(hit.Distance, c.MaxDistance);

        // The system answers the same.
        NavMeshHit direct;
        ASSERT_TRUE(m_nav.SamplePosition(c.Point, direct, c.MaxDistance));
        EXPECT_EQ(direct.Position, hit.Position);
    }

    // The diagonal case in numbers: from (6.2, 21) A's corner at (4.7, 19.7) is 1.5 m away along x
    // and 1.3 m along z, both under the reach of 1.6, but √(2.25 + 1.69) ≈ 1.98 m in a straight
    // line.
    INSTANTIATE_TEST_SUITE_P(Cases, NavigationSystemSampleTest, testing::ValuesIn(c_SampleCases),
                             [](const testing::TestParamInfo<SampleCase>& info) { return std::string(info.param.Name); });

    class NavigationSystemTest : public NavSceneTest
    {
    };

    TEST_F(NavigationSystemTest, SampleOnAnAreaMaskWithoutTheGroundFindsNothing)
    {
        NavMeshHit hit;
        EXPECT_TRUE(NavMesh::SamplePosition(c_OnA, hit, 1.0f, NavMesh::c_WalkableArea));
        // The same point was found on the line above, so these misses are due to the mask. Reusing
        // `hit` also shows that a miss clears the result of the earlier success.
        EXPECT_FALSE(NavMesh::SamplePosition(c_OnA, hit, 1.0f, 0));
        EXPECT_FALSE(NavMesh::SamplePosition(c_OnA, hit, 1.0f, ~NavMesh::c_WalkableArea));
        EXPECT_FALSE(hit.Hit);
    }

    // Uses plain TEST and not the fixture, so this test creates no engine and the static query has
    // to cope without one.
    TEST(NavigationSystemWithoutEngine, SampleFindsNothing)
    {
        NavMeshHit hit;
        EXPECT_FALSE(NavMesh::SamplePosition({0.0f, 0.0f, 0.0f}, hit, 10.0f));
        EXPECT_FALSE(hit.Hit);
    }

    TEST_F(NavigationSystemTest, IsTheOneSystemOfTheEngine)
    {
        EXPECT_EQ(&NavigationSystem::Get(), &m_nav);
        EXPECT_EQ(NavigationSystem::Existing(), &m_nav);
        EXPECT_EQ(&m_engine.GetSystem<NavigationSystem>(), &m_nav);
    }

    TEST_F(NavigationSystemTest, AFailedBakeKeepsTheMeshAndItsAgents)
    {
        NavMeshAgent* agent = MakeAgent("Walker", c_OnA);
        Frames(1);
        NavMeshGeometry broken;
        // Index 7 points past the three vertices, which makes the bake fail after the agent has
        // already had a frame on the old mesh.
        broken.AddMesh(std::vector<glm::vec3>{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, std::vector<std::int32_t>{0, 1, 7});
        EXPECT_FALSE(m_nav.Bake(broken).Ok);
        EXPECT_TRUE(m_nav.Mesh().IsBaked());
        EXPECT_TRUE(agent->SetDestination({0.0f, 0.0f, 10.0f}));
    }

    TEST_F(NavigationSystemTest, ANewBakeCarriesAgentsOntoTheNewGround)
    {
        NavMeshAgent* agent = MakeAgent("Walker", c_OnA);
        Frames(1);
        // Platform A raised by a metre: the agent stands on the new top after the next frame.
        m_platformA->GetTransform().SetPosition({0.0f, 0.75f, 10.0f});
        // The box is 0.5 m high, so a centre at y = 0.75 puts its top at 1.0. Moving the object
        // alone leaves the mesh as it was; the bake reads the collider at its new place.
        ASSERT_TRUE(Bake().Ok);
        Frames(1);
        EXPECT_TRUE(agent->IsOnNavMesh());
        EXPECT_NEAR(PositionOf(*agent).y, 1.0f, 0.15f);
        EXPECT_LT(World::Across(PositionOf(*agent), c_OnA), 0.01f);
    }

    TEST_F(NavigationSystemTest, AnAgentMadeBeforeAnyMeshJoinsWithTheBake)
    {
        // The fixture has baked by now, so the mesh is cleared to get an agent that starts out
        // with no ground.
        m_nav.Mesh().Clear();
        NavMeshAgent* agent = MakeAgent("Early", c_OnA);
        Frames(2);
        EXPECT_FALSE(agent->IsOnNavMesh());
        ASSERT_TRUE(Bake().Ok);
        Frames(1);
        EXPECT_TRUE(agent->IsOnNavMesh());
        EXPECT_TRUE(agent->SetDestination({0.0f, 0.0f, 10.0f}));
    }

    /// Records where its object stands when its LateUpdate runs.
    class LatePositionProbe : public Behaviour
    {
    public:
        void LateUpdate() override { Seen = GetTransform().GetPosition(); }
        glm::vec3 Seen{0.0f};
    };

    TEST_F(NavigationSystemTest, WritesTransformsBeforeLateUpdate)
    {
        NavMeshAgent* agent = MakeAgent("Walker", c_OnA);
        LatePositionProbe* probe = agent->GetGameObject().AddComponent<LatePositionProbe>();
        Frames(1);
        ASSERT_TRUE(agent->SetDestination({0.0f, 0.0f, 15.0f}));
        Frames(30);
        EXPECT_EQ(probe->Seen, PositionOf(*agent));
        EXPECT_EQ(probe->Seen, agent->GetNextPosition());
        // Makes sure that the agent really walked: for one standing still, the equalities above
        // would hold whatever the order of writing and LateUpdate.
        EXPECT_GT(probe->Seen.z, c_OnA.z + 1.0f);
    }

    TEST_F(NavigationSystemTest, RunsAreRepeatable)
    {
        // Several agents crossing each other's paths and a link, twice from scratch.
        const auto run = [this] {
            // The link and agents are made anew in each run and destroyed at its end, while engine
            // and system stay. Anything the first run leaves behind in them that affects movement
            // would show up in the second.
            NavMeshLink* link = MakeLink();
            std::vector<NavMeshAgent*> agents;
            for (int i = 0; i < 6; ++i)
                agents.push_back(MakeAgent("Agent" + std::to_string(i), {-4.0f + 1.6f * static_cast<float>(i), 0.0f, 2.0f + static_cast<float>(i)}));
            Frames(1);
            for (std::size_t i = 0; i < agents.size(); ++i)
                agents[i]->SetDestination(i % 2 ? c_OnB : glm::vec3{4.0f - 1.6f * static_cast<float>(i), 0.0f, 12.0f});
            Frames(300);
            std::vector<glm::vec3> positions;
            for (NavMeshAgent* agent : agents)
            {
                positions.push_back(PositionOf(*agent));
                // The position is read before its object goes, and no frame runs inside this loop,
                // so the agents still waiting to be read do not move.
                DestroyImmediate(&agent->GetGameObject());
            }
            DestroyImmediate(&link->GetGameObject());
            return positions;
        };
        const std::vector<glm::vec3> first = run();
        const std::vector<glm::vec3> second = run();
        ASSERT_EQ(first.size(), second.size());
        for (std::size_t i = 0; i < first.size(); ++i)
            EXPECT_EQ(first[i], second[i]) << "agent " << i;
    }
}
