/*
 * Drives a crowd of navigation agents over two platforms separated by a gap and checks how they
 * cross links, arrive, measure the distance left and survive changes to the mesh. A test adds an
 * agent, gives it a destination and steps the world until a condition holds, then reads the
 * agent's state back from the crowd by its id. Order matters throughout: a link or a bake changes
 * the mesh at once, but agents take it up at the next update. The closing test runs one scenario
 * twice and compares hashes of the positions.
 */
#include "NavTestWorld.h"

#include "engine/log/Log.h"
#include "engine/nav/NavCrowd.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace engine::test
{
    namespace
    {
        using World = NavTestWorld;

        // Both points lie on the line x = 0 with the gap between them, so going from one to the
        // other needs a link.
        const glm::vec3 c_OnA{0.0f, 0.0f, 5.0f};
        const glm::vec3 c_OnB{0.0f, 0.0f, 40.0f};

        // An agent with these parameters stops at a link and waits there until CompleteOffMeshLink
        // is called, or until it is warped away.
        NavAgentParams ByHand()
        {
            NavAgentParams params;
            params.AutoTraverseOffMeshLinks = false;
            return params;
        }
    }

    class NavCrowdTest : public testing::Test
    {
    protected:
        NavTestWorld m_world;
        // Bound to the crowd inside m_world, so it has to be declared after it: members are
        // initialized in the order of their declaration.
        NavCrowd& m_crowd = *m_world.Crowd;
    };

    // ---------------------------------------------------------------------------------------------
    // Links

    TEST_F(NavCrowdTest, CrossesALinkByItselfAndReachesTheFarPlatform)
    {
        m_world.AddLink();
        const NavAgentId agent = m_crowd.AddAgent(c_OnA);
        ASSERT_TRUE(m_crowd.SetDestination(agent, c_OnB));
        EXPECT_EQ(m_crowd.PathStatus(agent), NavPathStatus::Complete);

        bool sawLink = false;
        const int frames = m_world.StepUntil([&] {
            // Latched, because the agent has left the link again by the time it arrives and a
            // check after the loop would miss the crossing.
            sawLink = sawLink || m_crowd.IsOnOffMeshLink(agent);
            return m_world.Arrived(agent);
        });
        // StepUntil gives the number of frames it took, or a negative number when the condition
        // never came true.
        ASSERT_GE(frames, 0) << "never arrived; at z = " << m_crowd.Position(agent).z;
        EXPECT_TRUE(sawLink);
        EXPECT_LT(World::Across(m_crowd.Position(agent), c_OnB), 0.1f);
        EXPECT_TRUE(m_crowd.IsOnNavMesh(agent));
        EXPECT_FALSE(m_crowd.IsOnOffMeshLink(agent));
    }

    TEST_F(NavCrowdTest, WithoutAutoTraversalWaitsOnTheLinkUntilCompleted)
    {
        m_world.AddLink();
        const NavAgentId agent = m_crowd.AddAgent(c_OnA, ByHand());
        ASSERT_TRUE(m_crowd.SetDestination(agent, c_OnB));
        ASSERT_GE(m_world.StepUntil([&] { return m_crowd.IsOnOffMeshLink(agent); }), 0);

        const std::optional<NavOffMeshLinkData> link = m_crowd.CurrentOffMeshLink(agent);
        // Stops the test when there is no link, since the optional is dereferenced from here on.
        ASSERT_TRUE(link.has_value());
        // The ends as snapped onto the mesh: the start lies on A, the end a little inside B's border.
        EXPECT_LT(glm::distance(link->Start, *m_world.Mesh.SamplePosition(World::c_LinkStart, 1.0f)), 1e-3f);
        EXPECT_LT(glm::distance(link->End, *m_world.Mesh.SamplePosition(World::c_LinkEnd, 1.0f)), 1e-3f);
        EXPECT_LT(World::Across(link->End, World::c_LinkEnd), 0.25f);
        EXPECT_LT(glm::distance(m_crowd.Position(agent), link->Start), 0.01f);

        // However long the caller takes over the jump, the agent stays put at the start.
        m_world.Step(120);
        EXPECT_TRUE(m_crowd.IsOnOffMeshLink(agent));
        EXPECT_LT(glm::distance(m_crowd.Position(agent), link->Start), 0.01f);
        EXPECT_EQ(m_crowd.Velocity(agent), glm::vec3(0.0f));
        // Standing still at the link must not pass for arrival: the path is kept and the arrival
        // test stays false, although the velocity is zero.
        EXPECT_TRUE(m_crowd.HasPath(agent));
        EXPECT_FALSE(m_world.Arrived(agent));

        ASSERT_TRUE(m_crowd.CompleteOffMeshLink(agent));
        EXPECT_FALSE(m_crowd.IsOnOffMeshLink(agent));
        // No step lies between the call and this check, so completing a link moves the agent to
        // its far end immediately and not over the following frames.
        EXPECT_LT(glm::distance(m_crowd.Position(agent), link->End), 0.05f);
        // The destination outlives the jump, and the agent walks on without a new SetDestination.
        ASSERT_GE(m_world.StepUntil([&] { return m_world.Arrived(agent); }), 0);
        EXPECT_LT(World::Across(m_crowd.Position(agent), c_OnB), 0.1f);
    }

    TEST_F(NavCrowdTest, CompletingALinkIsRefusedWhenNotOnOne)
    {
        const NavAgentId agent = m_crowd.AddAgent(c_OnA, ByHand());
        EXPECT_FALSE(m_crowd.CompleteOffMeshLink(agent));
        // A refused call must leave the agent where it stands.
        EXPECT_LT(World::Across(m_crowd.Position(agent), c_OnA), 0.05f);
    }

    TEST_F(NavCrowdTest, WarpedOffTheLinkGoesOnFromWhereItWasPut)
    {
        m_world.AddLink();
        const NavAgentId agent = m_crowd.AddAgent(c_OnA, ByHand());
        ASSERT_TRUE(m_crowd.SetDestination(agent, c_OnB));
        ASSERT_GE(m_world.StepUntil([&] { return m_crowd.IsOnOffMeshLink(agent); }), 0);

        const glm::vec3 landing{2.0f, 0.0f, 30.0f};
        // The warp ends the wait on the link but keeps the destination, which is why the agent can
        // walk on to B below without being sent again.
        ASSERT_TRUE(m_crowd.Warp(agent, landing));
        EXPECT_FALSE(m_crowd.IsOnOffMeshLink(agent));
        EXPECT_LT(World::Across(m_crowd.Position(agent), landing), 0.05f);
        // A landing that comes late, after the warp, is refused, so it cannot drag the agent to
        // the end of a link it has left.
        EXPECT_FALSE(m_crowd.CompleteOffMeshLink(agent));
        ASSERT_GE(m_world.StepUntil([&] { return m_world.Arrived(agent); }), 0);
        EXPECT_LT(World::Across(m_crowd.Position(agent), c_OnB), 0.1f);
    }

    TEST_F(NavCrowdTest, WithoutALinkItStopsAtTheNearestReachablePoint)
    {
        const NavAgentId agent = m_crowd.AddAgent(c_OnA);
        ASSERT_TRUE(m_crowd.SetDestination(agent, c_OnB));
        // A destination out of reach is still accepted; the status is what tells the caller that
        // the route ends early.
        EXPECT_EQ(m_crowd.PathStatus(agent), NavPathStatus::Partial);
        ASSERT_GE(m_world.StepUntil([&] { return m_world.Arrived(agent); }), 0);
        // The agent ends near the edge of A that faces the gap. The arrival test holds there too,
        // so a caller who needs the real goal must also look at the path status.
        EXPECT_NEAR(m_crowd.Position(agent).z, 19.7f, 0.25f);
        EXPECT_EQ(m_crowd.PathStatus(agent), NavPathStatus::Partial);
    }

    TEST_F(NavCrowdTest, ALinkLaidOnTheWayOpensTheRoute)
    {
        const NavAgentId agent = m_crowd.AddAgent(c_OnA);
        ASSERT_TRUE(m_crowd.SetDestination(agent, c_OnB));
        m_world.Step(30);
        // The agent is already walking on a Partial path. The new link has to make it plan again
        // by itself, as the destination is not set a second time.
        m_world.AddLink();
        ASSERT_GE(m_world.StepUntil([&] { return m_world.Arrived(agent); }), 0);
        EXPECT_LT(World::Across(m_crowd.Position(agent), c_OnB), 0.1f);
        EXPECT_EQ(m_crowd.PathStatus(agent), NavPathStatus::Complete);
    }

    TEST_F(NavCrowdTest, CrossingTakesTheLinkLengthOverTheSpeedAlongTheCurve)
    {
        m_world.AddLink();
        NavAgentParams params;
        params.Speed = 2.5f;
        params.LinkTraversalCurve = [](const glm::vec3& start, const glm::vec3& end, float t) {
            // The sine is 0 at t = 0 and practically 0 at t = 1, so the arc begins and ends on the
            // link's own ends and peaks 2 m above the straight line at t = 0.5.
            return glm::mix(start, end, t) + glm::vec3(0.0f, 2.0f * std::sin(glm::pi<float>() * t), 0.0f);
        };
        const NavAgentId agent = m_crowd.AddAgent(c_OnA, params);
        ASSERT_TRUE(m_crowd.SetDestination(agent, c_OnB));
        ASSERT_GE(m_world.StepUntil([&] { return m_crowd.IsOnOffMeshLink(agent); }), 0);

        float highest = 0.0f;
        const int frames = m_world.StepUntil([&] {
            // The height is sampled once a frame and may miss the exact peak, so the check below
            // asks for 1.9 and not 2.
            highest = std::max(highest, m_crowd.Position(agent).y);
            return !m_crowd.IsOnOffMeshLink(agent);
        });
        // The straight distance counts and not the longer arc: a 5 m link at 2.5 m/s takes 2 s
        // however high the curve goes. Dividing by the frame time turns seconds into frames.
        const float expected = glm::distance(World::c_LinkStart, World::c_LinkEnd) / params.Speed / World::c_Dt;
        EXPECT_NEAR(static_cast<float>(frames), expected, 3.0f);
        EXPECT_GT(highest, 1.9f);
    }

    // The parameter is the height of the far platform in metres, relative to A.
    class NavCrowdHeights : public testing::TestWithParam<float>
    {
    };

    TEST_P(NavCrowdHeights, JumpsByHandToAPlatformAtAnotherHeight)
    {
        const float height = GetParam();
        // Builds a world of its own, because the one in NavCrowdTest is made before a test could
        // choose a height.
        NavTestWorld world(World::TwoPlatforms(World::c_Gap, height));
        const glm::vec3 end{0.0f, height, 24.5f};
        const glm::vec3 goal{0.0f, height, 40.0f};
        // The link has to end at the far platform's height, so the default end of AddLink is not
        // used.
        world.AddLink(World::c_LinkStart, end);
        const NavAgentId agent = world.Crowd->AddAgent(c_OnA, ByHand());
        ASSERT_TRUE(world.Crowd->SetDestination(agent, goal));
        EXPECT_EQ(world.Crowd->PathStatus(agent), NavPathStatus::Complete);
        ASSERT_GE(world.StepUntil([&] { return world.Crowd->IsOnOffMeshLink(agent); }), 0);
        // The end is snapped onto the mesh, so its height is compared with some tolerance.
        EXPECT_NEAR(world.Crowd->CurrentOffMeshLink(agent)->End.y, height, 0.15f);

        ASSERT_TRUE(world.Crowd->CompleteOffMeshLink(agent));
        ASSERT_GE(world.StepUntil([&] { return world.Arrived(agent); }), 0);
        EXPECT_LT(World::Across(world.Crowd->Position(agent), goal), 0.1f);
        EXPECT_NEAR(world.Crowd->Position(agent).y, height, 0.15f);
    }

    INSTANTIATE_TEST_SUITE_P(FarPlatform, NavCrowdHeights, testing::Values(-2.0f, 1.5f),
                             [](const testing::TestParamInfo<float>& info) {
                                 // A test name cannot hold a minus sign or a decimal point, so the
                                 // sign picks a word. This works for one value on each side of
                                 // zero; a second positive one would make a duplicate name.
                                 return info.param < 0.0f ? std::string("Below") : std::string("Above");
                             });

    // ---------------------------------------------------------------------------------------------
    // Arrival

    class NavCrowdStopping : public testing::TestWithParam<float>
    {
    };

    TEST_P(NavCrowdStopping, StopsAtItsStoppingDistanceAndStays)
    {
        NavTestWorld world;
        NavAgentParams params;
        params.StoppingDistance = GetParam();
        const NavAgentId agent = world.Crowd->AddAgent({0.0f, 0.0f, 2.0f}, params);
        const glm::vec3 goal{0.0f, 0.0f, 15.0f};
        ASSERT_TRUE(world.Crowd->SetDestination(agent, goal));
        ASSERT_GE(world.StepUntil([&] { return world.Arrived(agent); }), 0);

        // Measured to the destination the crowd holds, which may differ from the requested goal by
        // up to the 0.01 m checked next.
        const float distance = glm::distance(world.Crowd->Position(agent), world.Crowd->Destination(agent));
        EXPECT_LT(World::Across(world.Crowd->Destination(agent), goal), 0.01f);
        // It may overrun by one frame's walk at most, and never stops short.
        EXPECT_LE(distance, std::max(GetParam(), 0.05f) + 1e-3f);
        // With a stopping distance of 1.5 the agent must end between one frame's walk below 1.5
        // and 1.501. With 0 this bound is negative and always holds, so only the upper one counts,
        // which then allows 0.05 m.
        EXPECT_GE(distance, GetParam() - params.Speed * World::c_Dt - 1e-3f);
        EXPECT_EQ(world.Crowd->Velocity(agent), glm::vec3(0.0f));
        // Exactly zero even when the agent stopped up to 3 m away, so the value is not the
        // straight distance to the goal once the agent has arrived.
        EXPECT_EQ(world.Crowd->RemainingDistance(agent), 0.0f);
        const glm::vec3 stoppedAt = world.Crowd->Position(agent);
        world.Step(30);
        // Arrival has to be final: no creeping closer and no drift in the frames after it.
        EXPECT_LT(glm::distance(world.Crowd->Position(agent), stoppedAt), 1e-4f);
    }

    INSTANTIATE_TEST_SUITE_P(Distances, NavCrowdStopping, testing::Values(0.0f, 0.5f, 1.5f, 3.0f));

    class NavCrowdRemaining : public testing::TestWithParam<bool>
    {
    };

    TEST_P(NavCrowdRemaining, DistanceShrinksAlongTheRouteToZeroOnArrival)
    {
        const bool throughLink = GetParam();
        NavTestWorld world;
        if (throughLink)
            world.AddLink();
        const glm::vec3 goal = throughLink ? c_OnB : glm::vec3{3.0f, 0.0f, 18.0f};
        const NavAgentId agent = world.Crowd->AddAgent(c_OnA);
        ASSERT_TRUE(world.Crowd->SetDestination(agent, goal));
        // One step first, so that the reading belongs to an agent on its way. The path it is
        // compared with starts at the position reached after that step.
        world.Step();
        const float first = world.Crowd->RemainingDistance(agent);
        EXPECT_NEAR(first, world.Mesh.FindPath(world.Crowd->Position(agent), goal).Length(), 0.2f);

        float previous = first;
        int rises = 0;
        const int frames = world.StepUntil([&] {
            const float now = world.Crowd->RemainingDistance(agent);
            // An infinite distance is what a pending path reports, so this also shows that the
            // route never goes pending on the way.
            EXPECT_TRUE(std::isfinite(now));
            // Ours counts a link as a straight line and re-plans after it, which may add a hair.
            if (now > previous + (throughLink ? 0.05f : 1e-3f))
                ++rises;
            // Each frame is compared with the one before it and not with the first, so a short
            // rise in the middle of the route is counted as well.
            previous = now;
            return world.Arrived(agent);
        });
        ASSERT_GE(frames, 0);
        EXPECT_EQ(rises, 0);
        EXPECT_EQ(world.Crowd->RemainingDistance(agent), 0.0f);
        // The path is dropped on arrival, so HasPath tells a walking agent from one that is done.
        EXPECT_FALSE(world.Crowd->HasPath(agent));
    }

    INSTANTIATE_TEST_SUITE_P(Routes, NavCrowdRemaining, testing::Values(false, true),
                             [](const testing::TestParamInfo<bool>& info) {
                                 return info.param ? std::string("ThroughALink") : std::string("OnOnePlatform");
                             });

    TEST_F(NavCrowdTest, DistanceIsKnownAsSoonAsTheDestinationIsSet)
    {
        const NavAgentId agent = m_crowd.AddAgent(c_OnA);
        // An agent without a destination also reports 0, so a distance of 0 alone does not mean
        // that it has reached something.
        EXPECT_EQ(m_crowd.RemainingDistance(agent), 0.0f);
        ASSERT_TRUE(m_crowd.SetDestination(agent, {0.0f, 0.0f, 15.0f}));
        // The game's arrival test must not fire in the frame the destination is set.
        EXPECT_FALSE(m_crowd.PathPending(agent));
        // The way from z = 5 to z = 15 is 10 m, and it is known before the first step.
        EXPECT_NEAR(m_crowd.RemainingDistance(agent), 10.0f, 0.2f);
        EXPECT_FALSE(m_world.Arrived(agent));
        m_world.Step();
        EXPECT_LT(m_crowd.RemainingDistance(agent), 10.0f);
    }

    TEST_F(NavCrowdTest, PathIsPendingFromAMeshChangeUntilTheNextUpdate)
    {
        const NavAgentId agent = m_crowd.AddAgent(c_OnA);
        ASSERT_TRUE(m_crowd.SetDestination(agent, c_OnB));
        m_world.Step(10);
        m_world.AddLink();
        EXPECT_TRUE(m_crowd.PathPending(agent));
        // Infinity keeps a test of the form distance <= limit from firing while the old path is
        // out of date.
        EXPECT_EQ(m_crowd.RemainingDistance(agent), std::numeric_limits<float>::infinity());
        EXPECT_FALSE(m_world.Arrived(agent));
        m_world.Step();
        EXPECT_FALSE(m_crowd.PathPending(agent));
        // The path was Partial before the link was added, so Complete shows that a single update
        // planned it anew.
        EXPECT_EQ(m_crowd.PathStatus(agent), NavPathStatus::Complete);
        EXPECT_NEAR(m_crowd.RemainingDistance(agent),
                    m_world.Mesh.FindPath(m_crowd.Position(agent), c_OnB).Length(), 0.2f);
    }

    // An agent closing on another that stands on its goal (an enemy walking at the waiting player)
    // must get there, not stop where avoidance first sees the way blocked: that is its speed times
    // the avoidance horizon away, well outside the two radii.
    TEST_F(NavCrowdTest, SlowAgentReachesANeighbourStandingOnItsDestination)
    {
        const glm::vec3 goal{0.0f, 0.0f, 12.0f};
        NavAgentParams standing;
        standing.Radius = 0.4f;
        const NavAgentId player = m_crowd.AddAgent(goal, standing);
        NavAgentParams slow;
        slow.Speed = 1.2f;
        const NavAgentId enemy = m_crowd.AddAgent(c_OnA, slow);
        ASSERT_TRUE(m_crowd.SetDestination(enemy, goal));

        // The way is 12 - 5 = 7 m, which takes about 6 s at 1.2 m/s. The 900 frames leave ample
        // time, so an agent still short of its goal has stopped and is not merely late.
        m_world.Step(60 * 15);
        const glm::vec3 at = m_crowd.Position(enemy);
        const glm::vec3 other = m_crowd.Position(player);
        // Measured in the ground plane against where the player stands now, so a small push to
        // either agent does not spoil the result.
        EXPECT_LT(glm::distance(glm::vec2(at.x, at.z), glm::vec2(other.x, other.z)), 0.8f)
            << "stopped at z = " << at.z;
    }

    // ---------------------------------------------------------------------------------------------
    // Enabling, placing, ids

    TEST_F(NavCrowdTest, DisabledAgentStaysPutOffTheCrowd)
    {
        LogCapture log;
        const NavAgentId agent = m_crowd.AddAgent(c_OnA);
        ASSERT_TRUE(m_crowd.SetDestination(agent, {0.0f, 0.0f, 15.0f}));
        m_world.Step(30);
        ASSERT_TRUE(m_crowd.SetEnabled(agent, false));
        const glm::vec3 stoppedAt = m_crowd.Position(agent);
        m_world.Step(60);
        // Compared exactly, because a disabled agent must not be moved at all.
        EXPECT_EQ(m_crowd.Position(agent), stoppedAt);
        EXPECT_FALSE(m_crowd.IsOnNavMesh(agent));
        EXPECT_FALSE(m_crowd.HasPath(agent));
        EXPECT_FALSE(m_crowd.SetDestination(agent, c_OnA));
        EXPECT_TRUE(log.Contains("not enabled", LogLevel::Warning));

        ASSERT_TRUE(m_crowd.SetEnabled(agent, true));
        EXPECT_TRUE(m_crowd.IsOnNavMesh(agent));
        // Enabling puts the agent back on the mesh where it stood. The old destination is not
        // taken up again, so it is still there 30 frames later.
        EXPECT_LT(glm::distance(m_crowd.Position(agent), stoppedAt), 0.01f);
        m_world.Step(30);
        EXPECT_LT(glm::distance(m_crowd.Position(agent), stoppedAt), 0.01f);
    }

    TEST_F(NavCrowdTest, AgentOffTheMeshIsNotOnItUntilWarpedThere)
    {
        LogCapture log;
        // Well beyond both platforms. Such an agent is enabled and yet not on the mesh; the two
        // states are separate.
        const NavAgentId agent = m_crowd.AddAgent({50.0f, 0.0f, 50.0f});
        EXPECT_TRUE(m_crowd.IsEnabled(agent));
        EXPECT_FALSE(m_crowd.IsOnNavMesh(agent));
        EXPECT_FALSE(m_crowd.SetDestination(agent, c_OnA));
        // A warp needs mesh near its target too, so moving from one empty place to another fails.
        EXPECT_FALSE(m_crowd.Warp(agent, {60.0f, 0.0f, 50.0f}));
        ASSERT_TRUE(m_crowd.Warp(agent, c_OnA));
        EXPECT_TRUE(m_crowd.IsOnNavMesh(agent));
        EXPECT_TRUE(m_crowd.SetDestination(agent, {0.0f, 0.0f, 10.0f}));
    }

    TEST(NavCrowd, AgentAddedBeforeTheBakeJoinsTheMeshOnceBaked)
    {
        NavMesh mesh;
        // The crowd is built on a mesh that has no ground yet. The mesh is declared first and so
        // outlives the crowd that works on it.
        NavCrowd crowd(mesh);
        const NavAgentId agent = crowd.AddAgent(c_OnA);
        EXPECT_FALSE(crowd.IsOnNavMesh(agent));
        ASSERT_TRUE(mesh.Bake(World::TwoPlatforms()).Ok);
        // The bake alone does not place the agent; the crowd's next update does.
        crowd.Update(World::c_Dt);
        EXPECT_TRUE(crowd.IsOnNavMesh(agent));
        EXPECT_TRUE(crowd.SetDestination(agent, {0.0f, 0.0f, 10.0f}));
    }

    TEST_F(NavCrowdTest, WalkingAgentCarriesOnOverARebake)
    {
        const NavAgentId agent = m_crowd.AddAgent(c_OnA);
        ASSERT_TRUE(m_crowd.SetDestination(agent, {0.0f, 0.0f, 18.0f}));
        m_world.Step(30);
        const glm::vec3 before = m_crowd.Position(agent);
        ASSERT_TRUE(m_world.Mesh.Bake(World::TwoPlatforms()).Ok);
        m_world.Step();
        EXPECT_TRUE(m_crowd.IsOnNavMesh(agent));
        // The allowance covers the frame's walk and the placing on the new mesh. A jump back to
        // the start would be far larger after 30 frames of walking.
        EXPECT_LT(glm::distance(m_crowd.Position(agent), before), 0.2f);
        ASSERT_GE(m_world.StepUntil([&] { return m_world.Arrived(agent); }), 0);
        EXPECT_LT(World::Across(m_crowd.Position(agent), glm::vec3(0.0f, 0.0f, 18.0f)), 0.1f);
    }

    TEST_F(NavCrowdTest, RemovedAgentsIdGoesStaleEvenWhenItsSlotIsReused)
    {
        LogCapture log;
        const NavAgentId first = m_crowd.AddAgent(c_OnA);
        m_crowd.RemoveAgent(first);
        EXPECT_FALSE(m_crowd.Contains(first));
        const NavAgentId second = m_crowd.AddAgent({0.0f, 0.0f, 10.0f});
        // The freed slot is handed out again at once, so the index alone cannot tell the two
        // agents apart; comparing whole ids can.
        EXPECT_EQ(second.Index, first.Index);
        EXPECT_FALSE(second == first);
        EXPECT_FALSE(m_crowd.Contains(first));
        EXPECT_EQ(m_crowd.AgentCount(), 1);
        // The slot is occupied again, and still the old id must not reach its new owner.
        EXPECT_FALSE(m_crowd.SetDestination(first, c_OnA));
        EXPECT_TRUE(log.Contains("unknown agent", LogLevel::Error));
        EXPECT_NEAR(m_crowd.Position(second).z, 10.0f, 0.05f);
    }

    TEST(NavCrowd, AFullCrowdLeavesNewAgentsDisabled)
    {
        LogCapture log;
        // The first setting is the number of agents the crowd can hold, so the third one added
        // below finds no room.
        NavTestWorld world(World::TwoPlatforms(), {}, NavCrowdSettings{2, 1.0f});
        world.Crowd->AddAgent({-2.0f, 0.0f, 5.0f});
        world.Crowd->AddAgent({2.0f, 0.0f, 5.0f});
        const NavAgentId third = world.Crowd->AddAgent({0.0f, 0.0f, 10.0f});
        // The agent that found no room still gets a valid id. Callers have to ask IsEnabled and
        // cannot take the id as proof that it walks.
        EXPECT_TRUE(world.Crowd->Contains(third));
        EXPECT_FALSE(world.Crowd->IsEnabled(third));
        EXPECT_TRUE(log.Contains("crowd is full", LogLevel::Error));
    }

    // ---------------------------------------------------------------------------------------------
    // Determinism

    namespace
    {
        /// Eight agents from A to spots on B over two links, half of them jumping by hand; every
        /// position of every frame goes into the hash.
        std::uint64_t RunCrowdScenario()
        {
            NavTestWorld world;
            world.AddLink();
            world.AddLink({3.0f, 0.0f, 19.5f}, {3.0f, 0.0f, 24.5f});
            std::vector<NavAgentId> agents;
            for (int i = 0; i < 8; ++i)
            {
                NavAgentParams params;
                // For i = 5 the speed is 2.5 + 0.25 * 1 = 2.75, the agent jumps by hand, starts at
                // x = 1.5, z = 4 and heads for x = -1, z = 38.
                params.Speed = 2.5f + 0.25f * static_cast<float>(i % 4);
                params.AutoTraverseOffMeshLinks = i % 2 == 0;
                const glm::vec3 start{-3.5f + static_cast<float>(i), 0.0f, 2.0f + static_cast<float>(i % 3)};
                // The eight spots are all different and at least 2 m apart, in rows at z = 35 and
                // z = 38, so no agent has to push another off its goal.
                const glm::vec3 spot{-3.0f + 2.0f * static_cast<float>(i % 4), 0.0f, 35.0f + 3.0f * static_cast<float>(i / 4)};
                agents.push_back(world.Crowd->AddAgent(start, params));
                EXPECT_TRUE(world.Crowd->SetDestination(agents.back(), spot));
            }
            std::uint64_t hash = 1469598103934665603ull;
            const auto mix = [&hash](float value) {
                // Hashes the bits of the float and not a rounded value, so a difference in the
                // last bit changes the result. Order counts as well, which is why agents and axes
                // are always taken in the same sequence.
                hash = (hash ^ std::bit_cast<std::uint32_t>(value)) * 1099511628211ull;
            };
            for (int frame = 0; frame < 1800; ++frame)
            {
                world.Step();
                for (const NavAgentId agent : agents)
                {
                    // The hand-jumpers land on the next whole second after reaching their link.
                    if (frame % 60 == 59 && world.Crowd->IsOnOffMeshLink(agent) &&
                        !world.Crowd->Params(agent).AutoTraverseOffMeshLinks)
                        world.Crowd->CompleteOffMeshLink(agent);
                    // Read after the landing above, so a jump enters the hash in the frame in
                    // which it is made.
                    const glm::vec3 p = world.Crowd->Position(agent);
                    mix(p.x);
                    mix(p.y);
                    mix(p.z);
                }
            }
            int arrived = 0;
            for (const NavAgentId agent : agents)
                arrived += world.Arrived(agent) && world.Crowd->Position(agent).z > 30.0f ? 1 : 0;
            // Two runs in which nobody moved would match as well; this makes sure that the hash
            // covers walking, avoiding and crossing.
            EXPECT_EQ(arrived, 8) << "the scenario should bring every agent to its spot";
            return hash;
        }
    }

    TEST(NavCrowdDeterminism, SameCallsGiveTheSamePositionsBitForBit)
    {
        // Each call builds a fresh world, so state left over from the first run cannot help the
        // second. No stored hash is involved, so a change in how agents move does not fail this
        // test so long as both runs change alike.
        EXPECT_EQ(RunCrowdScenario(), RunCrowdScenario());
    }
}
