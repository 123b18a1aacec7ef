/*
 * Lays links between two separate platforms and checks when they reach the navigation mesh, with
 * which values, and when they leave it again. A new or switched-on link is laid during the next
 * frame, while UpdateLink and a bake lay it at once, so the place of Frames calls matters in these
 * tests. The results are read in three ways: from the link component, from the mesh's own record
 * of the link, and from whether a path or an agent gets across. Without a usable link the path
 * from one platform to the other is Partial, with one it is Complete.
 */
#include "NavSceneTest.h"

#include "engine/log/Log.h"
#include "engine/math/Math.h"
#include "engine/scene/Reflection.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace engine::test
{
    namespace
    {
        using World = NavTestWorld;

        // Link ends are expected back almost exactly as they were set, hence the tight default
        // tolerance. A failure is reported at this helper's line, so the message prints both
        // points to help tell which call it was.
        void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f)
        {
            EXPECT_LT(glm::distance(actual, expected), tolerance)
                << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not (" << expected.x << ", "
                << expected.y << ", " << expected.z << ")";
        }
    }

    // Empty on purpose of grouping: the class name is the suite name under which TEST_F lists the
    // link tests.
    class NavMeshLinkTest : public NavSceneTest
    {
    };

    TEST_F(NavMeshLinkTest, ALinkAddedAtRunTimeIsUsed)
    {
        NavMeshAgent* agent = MakeAgent("Walker", c_OnA);
        Frames(1);
        // Without a link the far platform is out of reach: the walk ends at A's far border.
        ASSERT_TRUE(agent->SetDestination(c_OnB));
        EXPECT_EQ(agent->GetPathStatus(), NavPathStatus::Partial);
        // Waits for the path to be dropped rather than for arrival at the destination, since a
        // partial path ends short of it.
        ASSERT_GE(RunUntil([&] { return !agent->HasPath(); }), 0);
        EXPECT_LT(PositionOf(*agent).z, 20.0f);

        NavMeshLink* link = MakeLink();
        EXPECT_FALSE(link->IsConnected());
        Frames(1);
        ASSERT_TRUE(link->IsConnected());
        // The first walk has ended and its path is gone, so the new link alone would not set the
        // agent moving; the destination has to be given again.
        ASSERT_TRUE(agent->SetDestination(c_OnB));
        EXPECT_EQ(agent->GetPathStatus(), NavPathStatus::Complete);
        ASSERT_GE(RunUntil([&] { return Arrived(*agent); }), 0) << "at z = " << PositionOf(*agent).z;
        EXPECT_LT(World::Across(PositionOf(*agent), c_OnB), 0.1f);
    }

    TEST_F(NavMeshLinkTest, AWalkUnderWayTakesALinkLaidMeanwhile)
    {
        NavMeshAgent* agent = MakeAgent("Walker", c_OnA);
        Frames(1);
        // Set only once. The agent starts on a partial path, and the switch to a complete one must
        // come from the mesh having changed under it.
        ASSERT_TRUE(agent->SetDestination(c_OnB));
        Frames(30);
        // Laid before anything moves in the frame, so the route is planned again at once.
        MakeLink();
        Frames(1);
        EXPECT_FALSE(agent->PathPending());
        EXPECT_EQ(agent->GetPathStatus(), NavPathStatus::Complete);
        ASSERT_GE(RunUntil([&] { return Arrived(*agent); }), 0);
        EXPECT_LT(World::Across(PositionOf(*agent), c_OnB), 0.1f);
    }

    TEST_F(NavMeshLinkTest, ACopyWhosePointsAreSetAtOnceIsLaidOnceWithThosePoints)
    {
        GameObject* prefab = m_engine.GetTemplates().CreateGameObject("ZoneLink");
        NavMeshLink* authored = prefab->AddComponent<NavMeshLink>();
        authored->SetWidth(1.5f);
        authored->SetBidirectional(false);

        // The fixture's own bake has already built tiles, so only the difference from here on says
        // anything about the link.
        const int buildsBefore = m_nav.Mesh().Stats().TileBuilds;
        // The copy starts with the template's points, and both are replaced before a frame runs.
        // Laying on the spot would put the link down with the old points first and rebuild the
        // tile again for each setter.
        NavMeshLink* link = Instantiate(*authored);
        link->SetStartPoint(World::c_LinkStart);
        link->SetEndPoint(World::c_LinkEnd);
        Frames(1);

        ASSERT_TRUE(link->IsConnected());
        EXPECT_EQ(m_nav.Mesh().LinkCount(), 1);
        // Both ends lie in one tile: one rebuild, not one per point set.
        EXPECT_EQ(m_nav.Mesh().Stats().TileBuilds - buildsBefore, 1);
        const std::optional<NavLinkDesc> laid = m_nav.Mesh().FindLink(link->GetLinkId());
        ASSERT_TRUE(laid.has_value());
        ExpectNear(laid->Start, World::c_LinkStart);
        ExpectNear(laid->End, World::c_LinkEnd);
        // Width and direction were set only on the template, so they show that the copy took its
        // settings along to the mesh.
        EXPECT_EQ(laid->Width, 1.5f);
        EXPECT_FALSE(laid->Bidirectional);
    }

    TEST_F(NavMeshLinkTest, PointsAreInTheObjectsSpace)
    {
        GameObject* go = m_engine.GetScene().CreateGameObject("Link");
        // Half a turn about y flips local z: the start at +2.5 lands at 22 - 2.5 = 19.5 and the
        // end at -2.5 lands at 24.5. Leaving out the rotation would swap the two ends, and leaving
        // out the position would put both near the origin.
        go->GetTransform().SetPositionAndRotation({0.0f, 0.0f, 22.0f}, math::Euler(0.0f, 180.0f, 0.0f));
        NavMeshLink* link = go->AddComponent<NavMeshLink>();
        link->SetStartPoint({0.0f, 0.0f, 2.5f});
        link->SetEndPoint({0.0f, 0.0f, -2.5f});
        ExpectNear(link->GetWorldStartPoint(), World::c_LinkStart);
        ExpectNear(link->GetWorldEndPoint(), World::c_LinkEnd);
        Frames(1);
        ASSERT_TRUE(link->IsConnected());
        const std::optional<NavLinkDesc> laid = m_nav.Mesh().FindLink(link->GetLinkId());
        ASSERT_TRUE(laid.has_value());
        ExpectNear(laid->Start, World::c_LinkStart);
        ExpectNear(laid->End, World::c_LinkEnd);
    }

    TEST_F(NavMeshLinkTest, UpdateLinkLaysTheNewPlacementAtOnce)
    {
        NavMeshLink* link = MakeLink();
        Frames(1);
        ASSERT_TRUE(link->IsConnected());
        // Remembered because laying a link anew gives it a new id; an id kept from before must
        // find nothing afterwards.
        const NavLinkId first = link->GetLinkId();

        link->GetTransform().SetPosition({2.0f, 0.0f, 0.0f});
        // No frame runs between the move and the checks, so the link has to be taken up and laid
        // again inside this call.
        ASSERT_TRUE(link->UpdateLink());
        EXPECT_NE(link->GetLinkId(), first);
        EXPECT_FALSE(m_nav.Mesh().FindLink(first).has_value());
        const std::optional<NavLinkDesc> laid = m_nav.Mesh().FindLink(link->GetLinkId());
        ASSERT_TRUE(laid.has_value());
        ExpectNear(laid->Start, World::c_LinkStart + glm::vec3(2.0f, 0.0f, 0.0f));
        EXPECT_EQ(m_nav.Mesh().LinkCount(), 1);

        // The path across now runs through the moved link.
        const NavPath path = m_nav.Mesh().FindPath(c_OnA, c_OnB);
        ASSERT_EQ(path.Status, NavPathStatus::Complete);
        bool crossesAtTwo = false;
        // Looks for the corner where the path enters a link and compares its x with the moved
        // link's 2. The old place was at x = 0, well outside the 0.3 allowed.
        for (const NavPathCorner& corner : path.Corners)
            crossesAtTwo = crossesAtTwo || (corner.StartsLink && std::abs(corner.Position.x - 2.0f) < 0.3f);
        EXPECT_TRUE(crossesAtTwo);
    }

    TEST_F(NavMeshLinkTest, UpdateLinkOnASwitchedOffLinkIsLoggedAndRefused)
    {
        NavMeshLink* link = MakeLink();
        link->SetEnabled(false);
        LogCapture log;
        EXPECT_FALSE(link->UpdateLink());
        EXPECT_TRUE(log.Contains("\"Link\": UpdateLink", LogLevel::Warning));
        // No frame has run since MakeLink, so the link was never laid; a count of zero shows that
        // the refused call did not lay it either.
        EXPECT_EQ(m_nav.Mesh().LinkCount(), 0);
    }

    // The ways a link can be taken away. A new value needs a case in the test's switch and an
    // entry in the instantiation below.
    enum class LinkRemoval
    {
        DisableComponent,
        DeactivateObject,
        DestroyObject,
        DestroyObjectImmediately,
    };

    class NavMeshLinkRemovalTest : public NavSceneTest, public testing::WithParamInterface<LinkRemoval>
    {
    };

    TEST_P(NavMeshLinkRemovalTest, TakesTheLinkOffTheMesh)
    {
        NavMeshLink* link = MakeLink();
        Frames(1);
        ASSERT_TRUE(link->IsConnected());
        // Shows that the link does carry the path beforehand, so that the Partial at the end can
        // be put down to its removal.
        ASSERT_EQ(m_nav.Mesh().FindPath(c_OnA, c_OnB).Status, NavPathStatus::Complete);

        GameObject& go = link->GetGameObject();
        switch (GetParam())
        {
        case LinkRemoval::DisableComponent: link->SetEnabled(false); break;
        case LinkRemoval::DeactivateObject: go.SetActive(false); break;
        case LinkRemoval::DestroyObject: Destroy(&go); break;
        case LinkRemoval::DestroyObjectImmediately: DestroyImmediate(&go); break;
        }
        Frames(1);
        EXPECT_EQ(m_nav.Mesh().LinkCount(), 0);
        // The mesh's links and those counted by m_nav are checked separately, since a link could
        // be off the mesh and still be registered to be laid again.
        EXPECT_EQ(m_nav.LinkCount(), 0);
        EXPECT_EQ(m_nav.Mesh().FindPath(c_OnA, c_OnB).Status, NavPathStatus::Partial);
    }

    INSTANTIATE_TEST_SUITE_P(EveryWayOut, NavMeshLinkRemovalTest,
                             testing::Values(LinkRemoval::DisableComponent, LinkRemoval::DeactivateObject,
                                             LinkRemoval::DestroyObject, LinkRemoval::DestroyObjectImmediately));

    TEST_F(NavMeshLinkTest, SwitchedBackOnIsLaidAgain)
    {
        NavMeshLink* link = MakeLink();
        Frames(1);
        link->GetGameObject().SetActive(false);
        Frames(1);
        // The link must really have been taken off first, or its being connected at the end would
        // prove nothing.
        ASSERT_EQ(m_nav.Mesh().LinkCount(), 0);
        link->GetGameObject().SetActive(true);
        Frames(1);
        EXPECT_TRUE(link->IsConnected());
        EXPECT_EQ(m_nav.Mesh().FindPath(c_OnA, c_OnB).Status, NavPathStatus::Complete);
    }

    TEST_F(NavMeshLinkTest, ALinkWithoutGroundAtAnEndIsLaidByTheNextBakeThatHasIt)
    {
        // Platform B switched off: its ground is not baked.
        m_platformB->SetActive(false);
        // Baked before the link is made, so that its first try already meets a mesh without ground
        // at the far end.
        ASSERT_TRUE(Bake().Ok);

        LogCapture log;
        NavMeshLink* link = MakeLink();
        Frames(1);
        EXPECT_FALSE(link->IsConnected());
        EXPECT_TRUE(log.Contains("\"Link\" is not laid until the next bake", LogLevel::Warning));
        // Tried once, not every frame.
        const int warnings = log.Count(LogLevel::Warning);
        Frames(10);
        EXPECT_EQ(log.Count(LogLevel::Warning), warnings);

        m_platformB->SetActive(true);
        ASSERT_TRUE(Bake().Ok);
        // Asked straight after the bake with no frame in between: the bake itself has to lay the
        // links that were waiting.
        EXPECT_TRUE(link->IsConnected());
        EXPECT_EQ(m_nav.Mesh().FindPath(c_OnA, c_OnB).Status, NavPathStatus::Complete);
    }

    TEST_F(NavMeshLinkTest, ALinkMadeBeforeAnyMeshWaitsForTheBake)
    {
        // With no mesh at all there is nothing to try the link against, so it waits silently. That
        // differs from a mesh that lacks ground at one end, which is worth a warning.
        m_nav.Mesh().Clear();
        LogCapture log;
        NavMeshLink* link = MakeLink();
        Frames(5);
        EXPECT_FALSE(link->IsConnected());
        EXPECT_EQ(log.Count(LogLevel::Warning), 0);
        ASSERT_TRUE(Bake().Ok);
        EXPECT_TRUE(link->IsConnected());
    }

    TEST_F(NavMeshLinkTest, RegistersItsFieldsUnderTheirInspectorNames)
    {
        const TypeInfo* info = TypeRegistry::Get().Find("NavMeshLink");
        ASSERT_NE(info, nullptr);
        // Looked up by text, so a renamed field still compiles and is caught only by this loop.
        for (const char* field : {"m_startPoint", "m_endPoint", "m_width", "m_bidirectional"})
            EXPECT_NE(info->FindField(field), nullptr) << field;
    }
}
