/*
 * Turns the colliders of a scene into a navigation mesh and checks what counts as ground, where it
 * lies, and what a failed or still running bake does to whatever uses the mesh. Two suites are
 * driven by tables whose rows carry a function that builds the scene or acts on it, while a shared
 * test body does the rest. The level is two platforms, A and B, which tests move, turn or unparent
 * before baking. A bake finishes inside its call or runs ahead on a thread, and then the first
 * thing that needs the ground completes it.
 */
#include "NavSceneTest.h"

#include "engine/log/Log.h"
#include "engine/math/Math.h"
#include "engine/nav/NavMeshHit.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <ostream>
#include <vector>

namespace engine::test
{
    namespace
    {
        using World = NavTestWorld;

        /// What a zone holds besides its ground, and how many triangles of it are ground.
        struct GroundCase
        {
            // Also the suffix of the test's name, so it must be unique in the table and made of
            // letters, digits or underscores.
            const char* Name;
            // A plain function pointer, which the lambdas in the table convert to only because
            // they capture nothing.
            void (*Build)(GameObject& zone, GameObject& outside, int ground);
            // A box has two triangles on each of six faces, so an accepted box gives 12 and a
            // rejected one 0.
            int Triangles;
        };

        // Lets GoogleTest print a failing case by name; without it the parameter would appear as
        // raw bytes.
        std::ostream& operator<<(std::ostream& out, const GroundCase& c) { return out << c.Name; }

        // Returns the collider so that a case can go on to alter it. The object gets the given
        // layer whatever its parent's layer is, which the two Rigidbody cases depend on.
        BoxCollider* AddBox(GameObject& parent, const char* name, int layer)
        {
            GameObject* go = parent.GetScene()->CreateGameObject(name, &parent.GetTransform());
            go->SetLayer(layer);
            go->GetTransform().SetLocalPosition({0.0f, 2.0f, 0.0f});
            return go->AddComponent<BoxCollider>();
        }

        // The first row is the accepted box, and each of the next five breaks one condition of it:
        // solid, on the layer, collider enabled, object active, below a root. The last two put a
        // Rigidbody above the collider, where the body's layer decides and not the shape's.
        const GroundCase c_GroundCases[] = {
            {"ASolidBoxOnTheGroundLayer", [](GameObject& zone, GameObject&, int ground) { AddBox(zone, "Rock", ground); }, 12},
            {"ATriggerIsNoGround",
             [](GameObject& zone, GameObject&, int ground) { AddBox(zone, "Trigger", ground)->SetIsTrigger(true); }, 0},
            {"AnotherLayerIsNoGround", [](GameObject& zone, GameObject&, int) { AddBox(zone, "Prop", 0); }, 0},
            {"ASwitchedOffColliderIsNoGround",
             [](GameObject& zone, GameObject&, int ground) { AddBox(zone, "Off", ground)->SetEnabled(false); }, 0},
            {"AnInactiveObjectIsNoGround",
             [](GameObject& zone, GameObject&, int ground) { AddBox(zone, "Hidden", ground)->GetGameObject().SetActive(false); }, 0},
            {"GroundOutsideTheRootsIsLeftOut",
             [](GameObject&, GameObject& outside, int ground) { AddBox(outside, "Elsewhere", ground); }, 0},
            {"ACollidersLayerIsItsBodysLayer",
             [](GameObject& zone, GameObject&, int ground) {
                 // A kinematic platform on "Ground" whose collider sits on a child of another layer.
                 GameObject* platform = zone.GetScene()->CreateGameObject("Platform", &zone.GetTransform());
                 platform->SetLayer(ground);
                 // Without the body the shape would be judged by its own layer 0 and left out, as
                 // in AnotherLayerIsNoGround.
                 platform->AddComponent<Rigidbody>()->SetKinematic(true);
                 AddBox(*platform, "Shape", 0);
             },
             12},
            {"AGroundShapeOnABodyOfAnotherLayerIsLeftOut",
             [](GameObject& zone, GameObject&, int ground) {
                 GameObject* crate = zone.GetScene()->CreateGameObject("Crate", &zone.GetTransform());
                 crate->AddComponent<Rigidbody>();
                 AddBox(*crate, "Shape", ground);
             },
             0},
        };
    }

    class NavBakeGroundTest : public NavSceneTest, public testing::WithParamInterface<GroundCase>
    {
    };

    TEST_P(NavBakeGroundTest, GathersOnlyEnabledSolidCollidersOnTheLayersBelowTheRoots)
    {
        GameObject* zone = m_engine.GetScene().CreateGameObject("Zone");
        GameObject* outside = m_engine.GetScene().CreateGameObject("Decor");
        GetParam().Build(*zone, *outside, m_ground);
        // Only the zone is a root. The other object stands beside it at the top of the scene, so a
        // box below that one must not count.
        const std::vector<GameObject*> roots{zone};
        EXPECT_EQ(NavigationSystem::GatherGround(roots, LayerMask::GetMask("Ground")).TriangleCount(), GetParam().Triangles);
    }

    INSTANTIATE_TEST_SUITE_P(Cases, NavBakeGroundTest, testing::ValuesIn(c_GroundCases),
                             [](const testing::TestParamInfo<GroundCase>& info) { return std::string(info.param.Name); });

    class NavBakeTest : public NavSceneTest
    {
    };

    TEST_F(NavBakeTest, GathersTheBoxesOfTheLevelInWorldSpace)
    {
        const std::vector<GameObject*> roots{m_level};
        const NavMeshGeometry ground = NavigationSystem::GatherGround(roots, LayerMask::GetMask("Ground"));
        // Two platform boxes of 12 triangles each. The test stops here on a mismatch, since the
        // bounds below would then describe other geometry.
        ASSERT_EQ(ground.TriangleCount(), 24);
        // The bounds start inside out, so the first vertex replaces both of them.
        glm::vec3 low(1e9f);
        glm::vec3 high(-1e9f);
        for (const glm::vec3& v : ground.Vertices())
        {
            low = glm::min(low, v);
            high = glm::max(high, v);
        }
        // The corners are in world coordinates: B is 20 m long and centred at z = 34, so the far
        // end is 34 + 10 = 44.
        EXPECT_LT(glm::distance(low, glm::vec3(-5.0f, -0.5f, 0.0f)), 1e-4f);
        EXPECT_LT(glm::distance(high, glm::vec3(5.0f, 0.0f, 44.0f)), 1e-4f);
    }

    TEST_F(NavBakeTest, TheBakedGroundFollowsTheCollidersPlacement)
    {
        // Platform B turned a quarter about y: now 20 m across x and 10 m along z, centred at z = 34.
        m_platformB->GetTransform().SetRotation(math::Euler(0.0f, 90.0f, 0.0f));
        ASSERT_TRUE(Bake().Ok);
        NavMeshHit hit;
        // Inside the turned B, which reaches 10 m to either side, but outside the old one, which
        // reached only 5 m.
        EXPECT_TRUE(m_nav.SamplePosition({9.0f, 0.0f, 34.0f}, hit, 0.2f));
        // B now ends at z = 34 + 5 = 39, so this point is 3 m past it and out of reach of the 0.5
        // m search, although B covered it before the turn.
        EXPECT_FALSE(m_nav.SamplePosition({0.0f, 0.0f, 42.0f}, hit, 0.5f));
        EXPECT_TRUE(m_nav.SamplePosition({0.0f, 0.0f, 5.0f}, hit, 0.2f));
    }

    TEST_F(NavBakeTest, RoundShapesAreGroundToo)
    {
        // A ball of 3 m radius sunk into A so that its top stands 2 m high: its gentle cap is ground.
        GameObject* ball = m_engine.GetScene().CreateGameObject("Ball", &m_level->GetTransform());
        ball->SetLayer(m_ground);
        ball->GetTransform().SetPosition({-1.5f, -1.0f, 10.0f});
        ball->AddComponent<SphereCollider>()->SetRadius(3.0f);
        const std::vector<GameObject*> roots{m_level};
        // The platforms alone give 24, so the surplus can only come from the ball.
        EXPECT_GT(NavigationSystem::GatherGround(roots, LayerMask::GetMask("Ground")).TriangleCount(), 24);
        ASSERT_TRUE(Bake().Ok);
        NavMeshHit hit;
        ASSERT_TRUE(m_nav.SamplePosition({-1.5f, 2.0f, 10.0f}, hit, 0.5f));
        // The top is at y = -1 + 3 = 2. A height above 1.5 tells the cap from the surface of A at
        // y = 0.
        EXPECT_GT(hit.Position.y, 1.5f);
    }

    TEST_F(NavBakeTest, NoGroundBelowTheRootsFailsAndKeepsTheMesh)
    {
        LogCapture log;
        const std::vector<GameObject*> roots{m_level};
        const NavResult result = m_nav.BakeFromColliders(roots, LayerMask::GetMask("Obstacle"));
        EXPECT_FALSE(result.Ok);
        EXPECT_NE(result.Message.find("no enabled solid collider"), std::string::npos) << result.Message;
        EXPECT_TRUE(log.Contains("[NavigationSystem] bake failed", LogLevel::Error));
        // The mesh still in place is the one the fixture baked, and it must go on answering
        // queries.
        EXPECT_TRUE(m_nav.Mesh().IsBaked());
        NavMeshHit hit;
        EXPECT_TRUE(m_nav.SamplePosition(c_OnA, hit, 0.5f));
    }

    TEST_F(NavBakeTest, SeveralRootsBakeIntoOneMesh)
    {
        // The level as zones: each platform its own root.
        m_platformA->GetTransform().SetParent(nullptr);
        // Both platforms have now left the level's hierarchy, so they are found only because each
        // is passed as a root.
        m_platformB->GetTransform().SetParent(nullptr);
        const std::vector<GameObject*> zones{m_platformA, m_platformB};
        ASSERT_TRUE(m_nav.BakeFromColliders(zones, LayerMask::GetMask("Ground")).Ok);
        MakeLink();
        NavMeshAgent* agent = MakeAgent("Walker", c_OnA);
        Frames(1);
        ASSERT_TRUE(agent->SetDestination(c_OnB));
        // Complete needs both platforms in the same mesh and the link between them, so a root
        // dropped from the bake would show here.
        EXPECT_EQ(agent->GetPathStatus(), NavPathStatus::Complete);
        ASSERT_GE(RunUntil([&] { return Arrived(*agent); }), 0);
        EXPECT_LT(World::Across(PositionOf(*agent), c_OnB), 0.1f);
    }

    // ---------------------------------------------------------------------------------------------
    // Baking on a thread of its own while the frames go on

    namespace
    {
        /// On platform B once it is moved 30 m aside for the next bake.
        constexpr glm::vec3 c_OnMovedB{30.0f, 0.0f, 40.0f};
    }

    /// Platform B moved aside and the level's ground baking again on its own thread, with an agent
    /// on A and one on B where B was.
    class NavBakeAheadScene : public NavSceneTest
    {
    public:
        using NavSceneTest::Frames;
        using NavSceneTest::MakeAgent;
        using NavSceneTest::MakeLink;
        // Public, like the helpers above, for the case functions, which are not members.
        static constexpr glm::vec3 c_OnA = NavSceneTest::c_OnA;

        NavigationSystem& Nav() { return m_nav; }
        // Both agents are null until the test body creates them, which it does before the case
        // acts.
        NavMeshAgent* OnA = nullptr;
        NavMeshAgent* OnB = nullptr;
    };

    /// What needs the new ground while its bake runs; true when it got the new ground.
    struct BakeAheadCase
    {
        const char* Name;
        // Takes the scene and not the test class, because that class is declared later and itself
        // needs this type.
        bool (*Act)(NavBakeAheadScene& scene);
    };

    std::ostream& operator<<(std::ostream& out, const BakeAheadCase& c) { return out << c.Name; }

    const BakeAheadCase c_BakeAheadCases[] = {
        {"AnAgentSwitchedOnStandsOnTheNewGround",
         [](NavBakeAheadScene& scene) { return scene.MakeAgent("Late", c_OnMovedB)->IsOnNavMesh(); }},
        {"AQueryFindsTheNewGround",
         [](NavBakeAheadScene& scene) {
             NavMeshHit hit;
             return scene.Nav().SamplePosition(c_OnMovedB, hit, 0.5f);
         }},
        // The old ground has nothing near the moved platform to head for; the new one has.
        {"AnAgentAlreadyThereIsSentOverTheNewGround",
         [](NavBakeAheadScene& scene) {
             return scene.OnA->SetDestination(c_OnMovedB) && scene.OnA->GetPathStatus() == NavPathStatus::Partial;
         }},
        {"TheFramesUpdateCarriesTheAgentsOver",
         [](NavBakeAheadScene& scene) {
             scene.Frames(1);
             // A is ground in both meshes, so OnA stays on. The platform has gone from under OnB,
             // so OnB must come off.
             return !scene.Nav().BakePending() && scene.OnA->IsOnNavMesh() && !scene.OnB->IsOnNavMesh();
         }},
        {"ALinkIsLaidOnTheNewGroundAtTheNextFrame",
         [](NavBakeAheadScene& scene) {
             // Each end lies 0.5 m inside a corner: A ends at x = 5, z = 20, and the moved B
             // begins at x = 30 - 5 = 25, z = 24.
             NavMeshLink* link = scene.MakeLink({4.5f, 0.0f, 19.5f}, {25.5f, 0.0f, 24.5f});
             scene.Frames(1);
             return link->IsConnected() &&
                    scene.Nav().Mesh().FindPath(NavBakeAheadScene::c_OnA, c_OnMovedB).Status == NavPathStatus::Complete;
         }},
    };

    class NavBakeAheadSceneTest : public NavBakeAheadScene, public testing::WithParamInterface<BakeAheadCase>
    {
    };

    TEST_P(NavBakeAheadSceneTest, WhatNeedsTheGroundWaitsForItsBake)
    {
        OnA = MakeAgent("OnA", c_OnA);
        OnB = MakeAgent("OnB", c_OnB);
        // The agents must settle on the old mesh before the platform moves, or OnB losing its
        // ground would prove nothing.
        Frames(1);
        ASSERT_TRUE(OnB->IsOnNavMesh());
        m_platformB->GetTransform().SetPosition({30.0f, -0.25f, 34.0f});
        const std::vector<GameObject*> roots{m_level};
        ASSERT_TRUE(m_nav.BeginBakeFromColliders(roots, LayerMask::GetMask("Ground")).Ok);
        ASSERT_TRUE(m_nav.BakePending());
        EXPECT_TRUE(GetParam().Act(*this));
        // The test body never waits for the bake, so it can only have been taken over by the call
        // or the frame inside the case.
        EXPECT_FALSE(m_nav.BakePending());
    }

    INSTANTIATE_TEST_SUITE_P(Cases, NavBakeAheadSceneTest, testing::ValuesIn(c_BakeAheadCases),
                             [](const testing::TestParamInfo<BakeAheadCase>& info) { return std::string(info.param.Name); });

    TEST_F(NavBakeTest, BakingAheadWithoutGroundFailsAtOnceAndKeepsTheMesh)
    {
        LogCapture log;
        const std::vector<GameObject*> roots{m_level};
        // Ground is looked for within this call, so the failure is returned here and no bake is
        // left pending.
        const NavResult result = m_nav.BeginBakeFromColliders(roots, LayerMask::GetMask("Obstacle"));
        EXPECT_FALSE(result.Ok);
        EXPECT_NE(result.Message.find("no enabled solid collider"), std::string::npos) << result.Message;
        EXPECT_FALSE(m_nav.BakePending());
        NavMeshHit hit;
        EXPECT_TRUE(m_nav.SamplePosition(c_OnA, hit, 0.5f));
    }
}
