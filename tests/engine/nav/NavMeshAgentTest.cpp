/*
 * Walks navigation agents through a small baked world, frame by frame, and checks that the agent
 * component, the crowd that simulates it and the object's transform stay in step. A typical test
 * makes an agent, runs a frame, sets a destination and then lets RunUntil step the engine until a
 * condition holds; a negative result means it never did. Arrived also holds for an agent with no
 * destination, so SetDestination is asserted before such a wait, or the wait would end at once and
 * prove nothing. The fixture's m_engine and m_nav carry the state that the checks read back.
 */
#include "NavSceneTest.h"

#include "engine/log/Log.h"
#include "engine/math/Math.h"
#include "engine/scene/Reflection.h"
#include "engine/time/Time.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <limits>

namespace engine::test
{
    namespace
    {
        using World = NavTestWorld;
    }

    // Adds nothing to NavSceneTest. TEST_F takes the suite name from the fixture class, so the
    // empty subclass is what groups these tests under a name of their own.
    class NavMeshAgentTest : public NavSceneTest
    {
    };

    // ---------------------------------------------------------------------------------------------
    // Walking and links

    TEST_F(NavMeshAgentTest, WalksItsObjectToTheFarPlatformAcrossALinkByItself)
    {
        MakeLink();
        NavMeshAgent* agent = MakeAgent("Walker", c_OnA);
        Frames(1);
        ASSERT_TRUE(agent->IsOnNavMesh());
        ASSERT_TRUE(agent->SetDestination(c_OnB));

        bool sawLink = false;
        // Being on the link is a passing state that is over again by the time the agent arrives,
        // so the condition notes it on the way and keeps it once seen.
        const int frames = RunUntil([&] {
            sawLink = sawLink || agent->IsOnOffMeshLink();
            return Arrived(*agent);
        });
        ASSERT_GE(frames, 0) << "never arrived; at z = " << PositionOf(*agent).z;
        EXPECT_TRUE(sawLink);
        EXPECT_LT(World::Across(PositionOf(*agent), c_OnB), 0.1f);
        // The transform must end where the crowd has the agent, not merely near the destination.
        EXPECT_LT(glm::distance(PositionOf(*agent), agent->GetNextPosition()), 1e-4f);
        // About 35 m at 3.5 m/s, with the link crossed at the same speed.
        EXPECT_GT(frames, 9 * 60);
        // At 60 frames a second ten seconds are 600 frames; the bounds of 540 and 780 leave room
        // for gathering speed and braking.
        EXPECT_LT(frames, 13 * 60);
    }

    TEST_F(NavMeshAgentTest, WithoutAutoTraversalStopsOnTheLinkUntilCompletedByHand)
    {
        MakeLink();
        NavMeshAgent* agent = MakeAgent("Jumper", c_OnA, false);
        Frames(1);
        ASSERT_TRUE(agent->SetDestination(c_OnB));
        ASSERT_GE(RunUntil([&] { return agent->IsOnOffMeshLink(); }), 0);

        // Kept as a copy: once the link is completed the agent reports no link any more, but the
        // jump and the checks still need its two ends.
        const NavOffMeshLinkData link = agent->GetCurrentOffMeshLinkData();
        ASSERT_TRUE(link.Link.IsValid());
        EXPECT_LT(World::Across(link.Start, World::c_LinkStart), 0.25f);
        EXPECT_LT(World::Across(link.End, World::c_LinkEnd), 0.25f);
        EXPECT_LT(World::Across(PositionOf(*agent), link.Start), 0.01f);
        // Waiting on a link must not count as arrival, or code that waits for the walk to end
        // would go on in the middle of it.
        EXPECT_FALSE(Arrived(*agent));

        // Held at the start however long the jump takes to begin.
        Frames(60);
        EXPECT_TRUE(agent->IsOnOffMeshLink());
        EXPECT_LT(World::Across(PositionOf(*agent), link.Start), 0.01f);

        // The jump moves the transform; the agent leaves it where the jump puts it.
        Transform& transform = agent->GetTransform();
        for (int i = 1; i <= 30; ++i)
        {
            const float t = static_cast<float>(i) / 30.0f;
            // A straight line between the ends plus a parabola that is zero at both: 4t(1 - t)
            // peaks at 1 for t = 0.5, so frame 15 is 5 m above the line and frame 30 lands exactly
            // on link.End.
            const glm::vec3 arc = glm::mix(link.Start, link.End, t) + glm::vec3(0.0f, 5.0f * 4.0f * t * (1.0f - t), 0.0f);
            transform.SetPosition(arc);
            Frames(1);
            // Checked after the frame has run, so an agent that still wrote its own position would
            // show here at the first step of the jump.
            ASSERT_LT(glm::distance(transform.GetPosition(), arc), 1e-5f) << "frame " << i << " of the jump";
            ASSERT_TRUE(agent->IsOnOffMeshLink());
        }

        // Called with the transform already at the link's end, from where the rest of the walk has
        // to go on without a new SetDestination.
        ASSERT_TRUE(agent->CompleteOffMeshLink());
        EXPECT_FALSE(agent->IsOnOffMeshLink());
        EXPECT_FALSE(agent->GetCurrentOffMeshLinkData().Link.IsValid());
        ASSERT_GE(RunUntil([&] { return Arrived(*agent); }), 0) << "at z = " << PositionOf(*agent).z;
        EXPECT_LT(World::Across(PositionOf(*agent), c_OnB), 0.1f);
    }

    TEST_F(NavMeshAgentTest, CompletingALinkItIsNotOnDoesNothing)
    {
        NavMeshAgent* agent = MakeAgent("Walker", c_OnA);
        Frames(1);
        // The agent is on the mesh but has no link under it; the call reports false and the link
        // data stays invalid.
        EXPECT_FALSE(agent->CompleteOffMeshLink());
        EXPECT_FALSE(agent->GetCurrentOffMeshLinkData().Link.IsValid());
    }

    TEST_F(NavMeshAgentTest, WithoutADestinationHasNothingLeftToWalk)
    {
        NavMeshAgent* agent = MakeAgent("Idle", c_OnA);
        Frames(2);
        EXPECT_TRUE(agent->IsOnNavMesh());
        EXPECT_FALSE(agent->HasPath());
        EXPECT_EQ(agent->GetRemainingDistance(), 0.0f);
        // No destination counts as arrived: nothing is left to walk, and the remaining distance is
        // exactly zero rather than some marker value.
        EXPECT_TRUE(Arrived(*agent));
    }

    TEST_F(NavMeshAgentTest, StopsShortByItsStoppingDistance)
    {
        NavMeshAgent* agent = MakeAgent("Walker", c_OnA);
        agent->SetStoppingDistance(2.0f);
        Frames(1);
        ASSERT_TRUE(agent->SetDestination({0.0f, 0.0f, 15.0f}));
        ASSERT_GE(RunUntil([&] { return Arrived(*agent); }), 0);
        // The walk runs along z, so the gap to z = 15 is a plain difference. With a stopping
        // distance of 2 the agent should halt near z = 13; the band allows some overshoot while
        // braking but hardly any stop before the 2 m.
        const float shortBy = 15.0f - PositionOf(*agent).z;
        EXPECT_GT(shortBy, 1.5f);
        EXPECT_LE(shortBy, 2.05f);
    }

    // ---------------------------------------------------------------------------------------------
    // Switching off and on

    TEST_F(NavMeshAgentTest, DisablingStopsItWhereItIs)
    {
        NavMeshAgent* agent = MakeAgent("Walker", c_OnA);
        Frames(1);
        ASSERT_TRUE(agent->SetDestination({0.0f, 0.0f, 18.0f}));
        Frames(60);
        // Makes sure there is a walk to interrupt; an agent that had not moved off would pass the
        // checks below for the wrong reason.
        ASSERT_GT(glm::length(agent->GetVelocity()), 1.0f);

        agent->SetEnabled(false);
        const glm::vec3 stoppedAt = PositionOf(*agent);
        Frames(60);
        // Compared exactly, without a tolerance: a disabled agent must not write its transform at
        // all, not even a last bit of braking.
        EXPECT_EQ(PositionOf(*agent), stoppedAt);
        EXPECT_FALSE(agent->IsOnNavMesh());
        EXPECT_FALSE(agent->HasPath());
        EXPECT_EQ(agent->GetVelocity(), glm::vec3(0.0f));
        EXPECT_EQ(m_nav.Crowd().AgentCount(), 0);

        // Switched on again it stands where it stopped, with no destination left.
        agent->SetEnabled(true);
        Frames(30);
        EXPECT_TRUE(agent->IsOnNavMesh());
        EXPECT_FALSE(agent->HasPath());
        EXPECT_LT(World::Across(PositionOf(*agent), stoppedAt), 0.01f);
    }

    TEST_F(NavMeshAgentTest, ReEnablingStartsFromWhereTheTransformWasPut)
    {
        NavMeshAgent* agent = MakeAgent("Walker", c_OnA);
        Frames(1);
        agent->SetEnabled(false);
        const glm::vec3 elsewhere{3.0f, 0.0f, 12.0f};
        agent->GetTransform().SetPosition(elsewhere);
        agent->SetEnabled(true);
        // No frame has run since SetEnabled(true), so joining the crowd again and taking the
        // transform's position both have to happen inside that call.
        EXPECT_LT(World::Across(agent->GetNextPosition(), elsewhere), 0.01f);

        ASSERT_TRUE(agent->SetDestination({3.0f, 0.0f, 16.0f}));
        ASSERT_GE(RunUntil([&] { return Arrived(*agent); }), 0);
        // It walked from the new place: straight along z, never back towards where it was.
        EXPECT_LT(World::Across(PositionOf(*agent), {3.0f, 0.0f, 16.0f}), 0.1f);
    }

    TEST_F(NavMeshAgentTest, SetDestinationWhileSwitchedOffIsLoggedAndRefused)
    {
        NavMeshAgent* agent = MakeAgent("Sleeper", c_OnA);
        agent->SetEnabled(false);
        // Set up after the switch-off, so that what it finds comes from the two refused calls. The
        // messages name the object first, which is how a reader of the log tells which agent was
        // meant.
        LogCapture log;
        EXPECT_FALSE(agent->SetDestination(c_OnB));
        EXPECT_TRUE(log.Contains("\"Sleeper\": SetDestination", LogLevel::Warning));
        EXPECT_FALSE(agent->Warp(c_OnA));
        EXPECT_TRUE(log.Contains("\"Sleeper\": Warp", LogLevel::Warning));
    }

    TEST_F(NavMeshAgentTest, AddedAtRunTimeJoinsTheCrowdAtItsTransformWithItsSettings)
    {
        GameObject* go = m_engine.GetScene().CreateGameObject("Enemy");
        go->GetTransform().SetPosition({2.0f, 0.0f, 4.0f});
        Frames(5);
        NavMeshAgent* agent = go->AddComponent<NavMeshAgent>();
        // Set after the component has been added and read back from the crowd below with no frame
        // in between: a setter has to pass its value on to the running agent, not only store it.
        agent->SetSpeed(1.5f);
        EXPECT_EQ(m_nav.Crowd().AgentCount(), 1);
        EXPECT_EQ(m_nav.AgentCount(), 1);
        EXPECT_TRUE(agent->IsOnNavMesh());
        EXPECT_EQ(m_nav.Crowd().Params(agent->GetAgentId()).Speed, 1.5f);

        ASSERT_TRUE(agent->SetDestination({2.0f, 0.0f, 14.0f}));
        Frames(120);
        // Two seconds at 1.5 m/s cover about 3 m of the 10 m walk, so the agent is past speeding
        // up and not yet braking, and its speed should be the set one.
        EXPECT_NEAR(glm::length(agent->GetVelocity()), 1.5f, 0.05f);
    }

    // One value for each way an agent can go away. The switch in the test carries it out, and the
    // suite instantiation below has to list a value for it to run.
    enum class Removal
    {
        DisableComponent,
        DeactivateObject,
        DeactivateParent,
        DestroyComponent,
        DestroyObject,
        DestroyObjectImmediately,
    };

    // Joins the usual nav fixture with a parameter, so that one test body runs once for each way
    // out.
    class NavMeshAgentRemovalTest : public NavSceneTest, public testing::WithParamInterface<Removal>
    {
    };

    TEST_P(NavMeshAgentRemovalTest, LeavesTheCrowd)
    {
        GameObject* parent = m_engine.GetScene().CreateGameObject("Zone");
        NavMeshAgent* keeper = MakeAgent("Keeper", {-3.0f, 0.0f, 5.0f});
        NavMeshAgent* agent = MakeAgent("Leaver", c_OnA);
        // Needed for DeactivateParent, where only the parent is switched off and the agent must
        // notice. The keeper stays outside this parent, so it must survive that case too.
        agent->GetTransform().SetParent(&parent->GetTransform());
        Frames(1);
        ASSERT_TRUE(agent->SetDestination({0.0f, 0.0f, 15.0f}));
        Frames(10);
        ASSERT_EQ(m_nav.Crowd().AgentCount(), 2);
        // Read while the agent still exists; in the destroying cases the pointer must not be used
        // after the switch.
        const NavAgentId id = agent->GetAgentId();

        GameObject& go = agent->GetGameObject();
        // There is no default case: a value added to the enum but not here would remove nothing,
        // and the checks on the crowd would then fail.
        switch (GetParam())
        {
        case Removal::DisableComponent: agent->SetEnabled(false); break;
        case Removal::DeactivateObject: go.SetActive(false); break;
        case Removal::DeactivateParent: parent->SetActive(false); break;
        case Removal::DestroyComponent: Destroy(agent); break;
        case Removal::DestroyObject: Destroy(&go); break;
        case Removal::DestroyObjectImmediately: DestroyImmediate(&go); break;
        }
        // Frames pass before the checks, since not each way out has to be finished when its call
        // returns.
        Frames(2);
        EXPECT_FALSE(m_nav.Crowd().Contains(id));
        // Two agents were in the crowd; only the keeper may be left, both in the crowd and in the
        // count that m_nav keeps.
        EXPECT_EQ(m_nav.Crowd().AgentCount(), 1);
        EXPECT_EQ(m_nav.AgentCount(), 1);
        // The agent left behind keeps being served.
        ASSERT_TRUE(keeper->SetDestination({-3.0f, 0.0f, 10.0f}));
        EXPECT_GE(RunUntil([&] { return Arrived(*keeper); }), 0);
    }

    // The values are written out by hand, so a new Removal is not tested until it is added to this
    // list as well.
    INSTANTIATE_TEST_SUITE_P(EveryWayOut, NavMeshAgentRemovalTest,
                             testing::Values(Removal::DisableComponent, Removal::DeactivateObject,
                                             Removal::DeactivateParent, Removal::DestroyComponent,
                                             Removal::DestroyObject, Removal::DestroyObjectImmediately));

    // ---------------------------------------------------------------------------------------------
    // Transform writes

    TEST_F(NavMeshAgentTest, FacesWhereItWalksTurningAtItsAngularSpeed)
    {
        NavMeshAgent* agent = MakeAgent("Walker", {0.0f, 0.0f, 10.0f});
        agent->SetAngularSpeed(90.0f);
        agent->SetSpeed(2.0f);
        Frames(1);
        // Facing +z, sent along +x: a quarter turn at 90°/s takes a second, the walk over two.
        ASSERT_TRUE(agent->SetDestination({4.5f, 0.0f, 10.0f}));
        // Half a second at 90°/s turns 45° of the 90°, which leaves about 45° to go. The wide band
        // rules out both snapping round at once and not turning.
        Frames(30);
        const float halfway = math::Angle(agent->GetTransform().Forward(), math::c_Right);
        EXPECT_GT(halfway, 30.0f);
        EXPECT_LT(halfway, 70.0f);
        // Now 75 frames in, or 1.25 s: enough for 112° of turning, so the quarter turn is done,
        // while the 4.5 m walk at 2 m/s takes at least 2.25 s and is still under way.
        Frames(45);
        EXPECT_LT(math::Angle(agent->GetTransform().Forward(), math::c_Right), 2.0f);
    }

    TEST_F(NavMeshAgentTest, WithoutRotationUpdatesKeepsItsHeading)
    {
        NavMeshAgent* agent = MakeAgent("Walker", {0.0f, 0.0f, 10.0f});
        agent->SetUpdateRotation(false);
        Frames(1);
        ASSERT_TRUE(agent->SetDestination({4.5f, 0.0f, 10.0f}));
        Frames(60);
        // The agent has to be really moving sideways, otherwise an unchanged heading would say
        // nothing.
        ASSERT_GT(glm::length(agent->GetVelocity()), 1.0f);
        EXPECT_LT(math::Angle(agent->GetTransform().Forward(), math::c_Forward), 1e-3f);
    }

    TEST_F(NavMeshAgentTest, WithoutPositionUpdatesMovesOnlyInTheCrowdUntilSwitchedBack)
    {
        NavMeshAgent* agent = MakeAgent("Walker", c_OnA);
        agent->SetUpdatePosition(false);
        Frames(1);
        const glm::vec3 start = PositionOf(*agent);
        ASSERT_TRUE(agent->SetDestination({0.0f, 0.0f, 15.0f}));
        Frames(90);
        // The transform stays put exactly while the agent in the crowd walks on; 1.5 s at up to
        // 3.5 m/s is at most 5.25 m, and more than 3 m is asked for to allow for speeding up.
        EXPECT_EQ(PositionOf(*agent), start);
        EXPECT_GT(agent->GetNextPosition().z, start.z + 3.0f);

        agent->SetUpdatePosition(true);
        // Switching back makes the transform catch up with the crowd within a frame; the agent is
        // not pulled back to where the transform stood.
        Frames(1);
        EXPECT_LT(glm::distance(PositionOf(*agent), agent->GetNextPosition()), 1e-4f);
    }

    TEST_F(NavMeshAgentTest, FollowsItsTransformMovedAcrossTheGroundByHand)
    {
        NavMeshAgent* agent = MakeAgent("Walker", c_OnA);
        Frames(2);
        ASSERT_TRUE(agent->SetDestination({0.0f, 0.0f, 18.0f}));
        Frames(10);
        const glm::vec3 moved{-3.0f, 0.0f, 14.0f};
        agent->GetTransform().SetPosition(moved);
        Frames(1);
        // It goes on to its destination from the new place.
        EXPECT_LT(World::Across(agent->GetNextPosition(), moved), 0.2f);
        EXPECT_TRUE(agent->HasPath());
        ASSERT_GE(RunUntil([&] { return Arrived(*agent); }), 0);
        EXPECT_LT(World::Across(PositionOf(*agent), {0.0f, 0.0f, 18.0f}), 0.1f);
    }

    TEST_F(NavMeshAgentTest, AHeightSetByHandEveryFrameDoesNotHoldItBack)
    {
        // What a ground snap after every frame does: the walk takes as long as without it.
        NavMeshAgent* free = MakeAgent("Free", {-3.0f, 0.0f, 2.0f});
        NavMeshAgent* snapped = MakeAgent("Snapped", {3.0f, 0.0f, 2.0f});
        Frames(1);
        ASSERT_TRUE(free->SetDestination({-3.0f, 0.0f, 17.0f}));
        ASSERT_TRUE(snapped->SetDestination({3.0f, 0.0f, 17.0f}));
        int freeFrames = -1;
        int snappedFrames = -1;
        // Both agents walk the same 15 m on parallel lanes 6 m apart, so one run compares them
        // under equal conditions. The loop ends when both have arrived or after 600 frames, which
        // leaves -1 for one that never did.
        for (int frame = 0; frame < 600 && (freeFrames < 0 || snappedFrames < 0); ++frame)
        {
            Frames(1);
            Transform& t = snapped->GetTransform();
            // Only the height is replaced; x and z are written back as the agent left them. If
            // such a write were taken for a move by hand, the agent would be placed anew in each
            // frame and lose its pace.
            t.SetPosition({t.GetPosition().x, -0.02f, t.GetPosition().z});
            if (freeFrames < 0 && Arrived(*free))
                freeFrames = frame;
            if (snappedFrames < 0 && Arrived(*snapped))
                snappedFrames = frame;
        }
        ASSERT_GE(freeFrames, 0);
        ASSERT_GE(snappedFrames, 0);
        // Two frames of slack allow for small differences between the two walks; any lasting drag
        // over 15 m would add up to more.
        EXPECT_LE(std::abs(snappedFrames - freeFrames), 2);
        EXPECT_LT(World::Across(PositionOf(*snapped), {3.0f, 0.0f, 17.0f}), 0.1f);
    }

    TEST_F(NavMeshAgentTest, WarpPutsAgentAndTransformOnTheMeshKeepingTheDestination)
    {
        NavMeshAgent* agent = MakeAgent("Walker", c_OnA);
        Frames(1);
        // No link is laid in this test, so the far platform cannot be reached on foot. The
        // destination is accepted all the same, and only the warp below brings the agent to the
        // side where it can finish.
        ASSERT_TRUE(agent->SetDestination(c_OnB));
        ASSERT_TRUE(agent->Warp({0.0f, 0.5f, 30.0f}));
        EXPECT_LT(World::Across(PositionOf(*agent), {0.0f, 0.0f, 30.0f}), 0.01f);
        // The warp was asked for at a height of 0.5, so a height close to 0 shows that the agent
        // was put on the mesh and not left at the given point.
        EXPECT_LT(std::abs(PositionOf(*agent).y), 0.15f);
        ASSERT_GE(RunUntil([&] { return Arrived(*agent); }, 600), 0);
        EXPECT_LT(World::Across(PositionOf(*agent), c_OnB), 0.1f);
    }

    TEST_F(NavMeshAgentTest, StoppedBrakesAndHoldsItsPathUntilReleased)
    {
        NavMeshAgent* agent = MakeAgent("Walker", c_OnA);
        Frames(1);
        ASSERT_TRUE(agent->SetDestination({0.0f, 0.0f, 18.0f}));
        Frames(60);
        agent->SetStopped(true);
        Frames(60);
        // Stopping is a braking, not a freeze, so the speed is looked at only after a second.
        // Unlike ResetPath it keeps the path, which is why releasing it later needs no new
        // destination.
        EXPECT_LT(glm::length(agent->GetVelocity()), 0.01f);
        EXPECT_TRUE(agent->HasPath());
        EXPECT_TRUE(agent->IsStopped());
        const glm::vec3 held = PositionOf(*agent);
        Frames(30);
        EXPECT_LT(World::Across(PositionOf(*agent), held), 1e-3f);

        agent->SetStopped(false);
        ASSERT_GE(RunUntil([&] { return Arrived(*agent); }), 0);
        EXPECT_LT(World::Across(PositionOf(*agent), {0.0f, 0.0f, 18.0f}), 0.1f);
    }

    TEST_F(NavMeshAgentTest, ResetPathStopsTheWalk)
    {
        NavMeshAgent* agent = MakeAgent("Walker", c_OnA);
        Frames(1);
        ASSERT_TRUE(agent->SetDestination({0.0f, 0.0f, 18.0f}));
        Frames(60);
        agent->ResetPath();
        // The path is gone as soon as the call returns, before a frame has run; the speed, in
        // contrast, is given 90 frames to die down.
        EXPECT_FALSE(agent->HasPath());
        EXPECT_EQ(agent->GetRemainingDistance(), 0.0f);
        Frames(90);
        EXPECT_LT(glm::length(agent->GetVelocity()), 0.01f);
        EXPECT_LT(PositionOf(*agent).z, 12.0f);
    }

    TEST_F(NavMeshAgentTest, StandsStillWhileGameTimeIsStopped)
    {
        NavMeshAgent* agent = MakeAgent("Walker", c_OnA);
        Frames(1);
        ASSERT_TRUE(agent->SetDestination({0.0f, 0.0f, 18.0f}));
        Frames(10);
        const glm::vec3 before = PositionOf(*agent);
        // The time scale is static and outlives the agent, so it has to go back to 1. The check in
        // between is an EXPECT, which does not leave the test on failure, so the line that
        // restores it is still reached.
        Time::SetTimeScale(0.0f);
        Frames(60);
        EXPECT_EQ(PositionOf(*agent), before);
        Time::SetTimeScale(1.0f);
        Frames(10);
        EXPECT_GT(PositionOf(*agent).z, before.z);
    }

    // ---------------------------------------------------------------------------------------------
    // Authored fields

    TEST_F(NavMeshAgentTest, CopiesOfATemplateCarryTheAuthoredSettings)
    {
        // Made among the engine's templates and not in its scene, which is what keeps the
        // component out of the crowd although it is added in the same way as elsewhere.
        GameObject* prefab = m_engine.GetTemplates().CreateGameObject("Grunt");
        NavMeshAgent* authored = prefab->AddComponent<NavMeshAgent>();
        authored->SetSpeed(1.25f);
        authored->SetAcceleration(20.0f);
        authored->SetStoppingDistance(0.75f);
        authored->SetRadius(0.4f);
        authored->SetHeight(1.5f);
        // Differs from what MakeAgent's plain use relies on, where links are crossed unaided; a
        // copy that fell back to the default would therefore show.
        authored->SetAutoTraverseOffMeshLink(false);
        // A template is never an agent of the crowd.
        EXPECT_EQ(m_nav.Crowd().AgentCount(), 0);

        GameObject* copy = Instantiate(*prefab, c_OnA, math::Identity());
        NavMeshAgent* agent = copy->GetComponent<NavMeshAgent>();
        ASSERT_NE(agent, nullptr);
        EXPECT_EQ(agent->GetSpeed(), 1.25f);
        EXPECT_EQ(agent->GetAcceleration(), 20.0f);
        EXPECT_EQ(agent->GetStoppingDistance(), 0.75f);
        EXPECT_EQ(agent->GetRadius(), 0.4f);
        EXPECT_EQ(agent->GetHeight(), 1.5f);
        EXPECT_FALSE(agent->GetAutoTraverseOffMeshLink());

        // The crowd got the same settings.
        ASSERT_EQ(m_nav.Crowd().AgentCount(), 1);
        // Fetched by the copy's own id. The component's getters alone could be right while the
        // simulated agent still ran on defaults.
        const NavAgentParams& params = m_nav.Crowd().Params(agent->GetAgentId());
        EXPECT_EQ(params.Speed, 1.25f);
        EXPECT_EQ(params.StoppingDistance, 0.75f);
        EXPECT_FALSE(params.AutoTraverseOffMeshLinks);
    }

    TEST_F(NavMeshAgentTest, RegistersItsFieldsUnderTheirInspectorNames)
    {
        const TypeInfo* info = TypeRegistry::Get().Find("NavMeshAgent");
        ASSERT_NE(info, nullptr);
        // The fields are looked up by text, so renaming one breaks no build and shows only here.
        // The name is added to the message because one check serves the whole loop.
        for (const char* field : {"m_speed", "m_acceleration", "m_angularSpeed", "m_stoppingDistance", "m_radius",
                                  "m_height", "m_autoTraverseOffMeshLink"})
            EXPECT_NE(info->FindField(field), nullptr) << field;
        GameObject* go = m_engine.GetScene().CreateGameObject("FromContent");
        // Adds the component through its type information, without naming the class, and then
        // makes sure that the object made is of the expected type.
        EXPECT_NE(dynamic_cast<NavMeshAgent*>(info->AddComponentTo(*go)), nullptr);
    }

    // An enemy that is sent at a standing player again every frame, to the same point: the same
    // destination must not start its approach over, or the crowd's separation from the player
    // holds it a couple of metres short for good.
    TEST_F(NavMeshAgentTest, TheSameDestinationSetEveryFrameStillBringsItAllTheWay)
    {
        NavMeshAgent* waiting = MakeAgent("Player", {0.0f, 0.0f, 3.0f});
        waiting->SetRadius(0.4f);
        NavMeshAgent* walker = MakeAgent("Enemy", {0.0f, 0.0f, 15.0f});
        walker->SetSpeed(1.0f);
        Frames(1);
        // Taken once, so the point stays the same even if the crowd nudges the waiting agent
        // aside.
        const glm::vec3 target = PositionOf(*waiting);

        const int frames = RunUntil(
            [&] {
                walker->SetDestination(target);
                const glm::vec3 gap = PositionOf(*walker) - target;
                // Compares squared lengths, so 1.0 means within 1 m on the ground. From z = 15 to
                // z = 3 that is about 11 m of walking, or 11 s at 1 m/s, well inside the 30 s
                // limit below.
                return gap.x * gap.x + gap.z * gap.z < 1.0f;
            },
            60 * 30);

        EXPECT_GE(frames, 0) << "held " << glm::length(PositionOf(*walker) - target) << " m short";
    }
}
