/*
 * Tests the body side of PhysicsWorld directly: velocities, impulses and forces, the static,
 * kinematic and dynamic types, sleeping, the list of moved bodies, id reuse, refused settings,
 * continuous collision, enabling and layers. A typical test adds bodies, changes them through
 * their BodyId, runs whole fixed steps of 0.02 s and compares the state with a value from
 * mechanics. Calls that must act at once are checked before the next step, and the rest after it.
 * Many expected numbers rest on each step updating the velocity first and then moving the body by
 * the new velocity.
 */
#include "PhysicsTest.h"

#include <algorithm>

namespace engine::test
{
    namespace
    {
        // A mass and an impulse in N·s; the test derives the expected change of velocity as
        // Impulse / Mass.
        struct ImpulseCase
        {
            float Mass;
            glm::vec3 Impulse;
        };

        void PrintTo(const ImpulseCase& c, std::ostream* out)
        {
            *out << "m=" << c.Mass << " J=(" << c.Impulse.x << "," << c.Impulse.y << "," << c.Impulse.z << ")";
        }

        // Joins the world fixture with the case parameter, so every case runs in a world of its
        // own.
        class PhysicsImpulseTest : public PhysicsTest, public ::testing::WithParamInterface<ImpulseCase>
        {
        };
    }

    TEST_P(PhysicsImpulseTest, ImpulseChangesVelocityByImpulseOverMass)
    {
        const ImpulseCase& c = GetParam();
        // One step of gravity would add about 0.2 m/s downwards, far above the tolerance.
        m_world->SetGravity(glm::vec3(0.0f));
        const BodyId body = AddBody({0.0f, 5.0f, 0.0f}, c.Mass, Sphere(0.3f));
        // Starting with a velocity shows that the impulse adds to it and does not replace it.
        m_world->SetLinearVelocity(body, {1.0f, 0.0f, 0.0f});

        m_world->AddImpulse(body, c.Impulse);
        const glm::vec3 expected = glm::vec3(1.0f, 0.0f, 0.0f) + c.Impulse / c.Mass;
        // Read before any step: an impulse changes the velocity at once, unlike a force.
        EXPECT_TRUE(Near(m_world->GetLinearVelocity(body), expected, 1.0e-4f));

        // Nothing else acts, so the body keeps that velocity through a step.
        const glm::vec3 start = m_world->GetPose(body).Position;
        Steps(1);
        EXPECT_TRUE(Near(m_world->GetLinearVelocity(body), expected, 1.0e-4f));
        // For 1 kg and an impulse of (0, 0, 3) the velocity is (1, 0, 3), which moves the body by
        // (0.02, 0, 0.06) in the step.
        EXPECT_TRUE(Near(m_world->GetPose(body).Position, start + expected * PhysicsWorld::c_FixedStep, 1.0e-4f));
    }

    // The masses run from 0.05 to 80 kg. The heavy case gives (1, 0, 0) + (0, 5, -0.5), and the
    // light one (1, 0, 0) + (-0.2, 0.4, 0).
    INSTANTIATE_TEST_SUITE_P(PhysicsBody, PhysicsImpulseTest,
        ::testing::Values(ImpulseCase{1.0f, {0.0f, 0.0f, 3.0f}}, ImpulseCase{2.5f, {5.0f, 0.0f, 0.0f}},
            ImpulseCase{80.0f, {0.0f, 400.0f, -40.0f}}, ImpulseCase{0.05f, {-0.01f, 0.02f, 0.0f}}));

    TEST_F(PhysicsTest, ImpulseAtPointAlsoTurnsTheBody)
    {
        m_world->SetGravity(glm::vec3(0.0f));
        const float mass = 2.0f;
        const float radius = 0.5f;
        // The body sits at the origin, so the point of attack is also the lever arm r from its
        // centre of mass.
        const BodyId body = AddBody({0.0f, 0.0f, 0.0f}, mass, Sphere(radius));
        const glm::vec3 impulse{0.0f, 0.0f, 4.0f};
        const glm::vec3 point{radius, 0.0f, 0.0f};

        m_world->AddImpulseAtPoint(body, impulse, point);

        // A solid ball: I = 2/5 m r², ω = (r × J) / I.
        const float inertia = 0.4f * mass * radius * radius;
        EXPECT_TRUE(Near(m_world->GetLinearVelocity(body), impulse / mass, 1.0e-4f));
        // With I = 0.4 × 2 × 0.25 = 0.2 and r × J = (0, -2, 0), the ball turns at -10 rad/s about
        // y, while its centre moves as if it had been hit in the middle.
        EXPECT_TRUE(Near(m_world->GetAngularVelocity(body), glm::cross(point, impulse) / inertia, 1.0e-3f));
    }

    TEST_F(PhysicsTest, ForceActsThroughTheNextStepOnly)
    {
        m_world->SetGravity(glm::vec3(0.0f));
        const BodyId body = AddBody({0.0f, 0.0f, 0.0f}, 4.0f, Sphere(0.2f));
        m_world->AddForce(body, {8.0f, 0.0f, 0.0f});
        Steps(1);
        // a = F/m = 2 m/s² for one step of 0.02 s.
        EXPECT_TRUE(Near(m_world->GetLinearVelocity(body), {0.04f, 0.0f, 0.0f}, 1.0e-5f));
        Steps(1);
        // The force is used up by the first step; if it stayed on, the velocity would now be 0.08.
        EXPECT_TRUE(Near(m_world->GetLinearVelocity(body), {0.04f, 0.0f, 0.0f}, 1.0e-5f));
    }

    TEST_F(PhysicsTest, GravityAcceleratesOnlyBodiesThatUseIt)
    {
        const BodyId falling = AddBody({0.0f, 10.0f, 0.0f}, 1.0f, Sphere(0.2f));
        const BodyId floating = AddBody({3.0f, 10.0f, 0.0f}, 1.0f, Sphere(0.2f));
        m_world->SetUseGravity(floating, false);
        // Fifty steps make one second, so the falling body should have gained exactly g. The
        // narrow tolerance also shows that no damping acts on it by default.
        Steps(50);
        EXPECT_NEAR(m_world->GetLinearVelocity(falling).y, -9.81f, 1.0e-3f);
        EXPECT_TRUE(Near(m_world->GetLinearVelocity(floating), glm::vec3(0.0f), 1.0e-6f));
        EXPECT_NEAR(m_world->GetPose(floating).Position.y, 10.0f, 1.0e-6f);
        EXPECT_FALSE(m_world->GetUseGravity(floating));
    }

    TEST_F(PhysicsTest, KinematicBodyIsNotMovedByImpulsesForcesOrVelocities)
    {
        const BodyId body = AddBody({0.0f, 2.0f, 0.0f}, 3.0f, Box(glm::vec3(0.5f)), "Default", true);
        ASSERT_EQ(m_world->GetBodyType(body), BodyType::Kinematic);

        m_world->AddImpulse(body, {0.0f, 50.0f, 0.0f});
        // The point lies 0.5 above the centre, so a dynamic body would also start to turn; the
        // rotation check below covers that.
        m_world->AddImpulseAtPoint(body, {10.0f, 0.0f, 0.0f}, {0.0f, 2.5f, 0.0f});
        m_world->AddForce(body, {100.0f, 0.0f, 0.0f});
        m_world->SetLinearVelocity(body, {5.0f, 0.0f, 0.0f});
        // In these 0.5 s a velocity of 5 m/s would have carried the body 2.5 m.
        Steps(25);

        EXPECT_TRUE(Near(m_world->GetPose(body).Position, {0.0f, 2.0f, 0.0f}, 1.0e-6f));
        EXPECT_TRUE(Near(m_world->GetPose(body).Rotation, glm::identity<glm::quat>(), 1.0e-6f));
        EXPECT_TRUE(Near(m_world->GetLinearVelocity(body), glm::vec3(0.0f), 1.0e-6f));
    }

    TEST_F(PhysicsTest, KinematicBodyReachesItsTargetWithTheMatchingVelocityAndPushes)
    {
        AddGround();
        const BodyId pusher = AddBody({-2.0f, 0.5f, 0.0f}, 1.0f, Box(glm::vec3(0.5f)), "Default", true);
        const BodyId crate = AddBody({0.0f, 0.5f, 0.0f}, 1.0f, Box(glm::vec3(0.4f)));
        // The crate starts 0.1 above its resting height, so it is given time to land before the
        // push.
        Steps(10);

        // 2 m/s along +x for 1.5 s: the pusher sweeps through where the crate stood.
        glm::vec3 target{-2.0f, 0.5f, 0.0f};
        for (int i = 0; i < 75; ++i)
        {
            target.x += 2.0f * PhysicsWorld::c_FixedStep;
            // The target has to be advanced and set again before each step. The world derives the
            // velocity from the distance covered: 0.04 m in 0.02 s is 2 m/s, and that velocity is
            // what pushes the crate.
            m_world->MoveKinematic(pusher, PhysicsPose{target, glm::identity<glm::quat>()});
            Steps(1);
            ASSERT_TRUE(Near(m_world->GetPose(pusher).Position, target, 1.0e-5f)) << "step " << i;
            ASSERT_TRUE(Near(m_world->GetLinearVelocity(pusher), {2.0f, 0.0f, 0.0f}, 1.0e-3f)) << "step " << i;
        }
        // The crate was shoved ahead of the pusher's front face rather than passed through.
        EXPECT_GT(m_world->GetPose(crate).Position.x, target.x + 0.5f);
    }

    TEST_F(PhysicsTest, SetPoseTeleportsAKinematicBodyWithoutVelocity)
    {
        const BodyId body = AddBody({0.0f, 1.0f, 0.0f}, 1.0f, Sphere(0.5f), "Default", true);
        const PhysicsPose pose{{10.0f, 1.0f, 0.0f}, glm::angleAxis(glm::radians(30.0f), glm::vec3(0.0f, 1.0f, 0.0f))};
        // The same jump made as a motion would read as 10 m in 0.02 s, or 500 m/s, and would fling
        // away whatever it touched. Setting the pose must leave the velocity at zero.
        m_world->SetPose(body, pose);
        Steps(1);
        EXPECT_TRUE(Near(m_world->GetPose(body).Position, pose.Position, 1.0e-6f));
        EXPECT_TRUE(Near(m_world->GetPose(body).Rotation, pose.Rotation, 1.0e-6f));
        EXPECT_TRUE(Near(m_world->GetLinearVelocity(body), glm::vec3(0.0f), 1.0e-6f));
    }

    TEST_F(PhysicsTest, KinematicBodyTurnedDynamicFallsAndTurnedBackStops)
    {
        // The mass of 2 has no effect while the body is kinematic, but it must be remembered for
        // when the body turns dynamic.
        const BodyId body = AddBody({0.0f, 5.0f, 0.0f}, 2.0f, Sphere(0.2f), "Default", true);
        Steps(10);
        EXPECT_NEAR(m_world->GetPose(body).Position.y, 5.0f, 1.0e-6f);

        m_world->SetKinematic(body, false);
        EXPECT_EQ(m_world->GetBodyType(body), BodyType::Dynamic);
        EXPECT_FLOAT_EQ(m_world->GetMass(body), 2.0f);
        Steps(10);
        const float fallen = m_world->GetPose(body).Position.y;
        // Ten steps of falling cover about 0.22 m, so the body should be near 4.78.
        EXPECT_LT(fallen, 4.9f);

        // The body is moving down at about 2 m/s here; none of that may carry on once it is
        // kinematic again.
        m_world->SetKinematic(body, true);
        Steps(10);
        EXPECT_NEAR(m_world->GetPose(body).Position.y, fallen, 1.0e-6f);
    }

    TEST_F(PhysicsTest, StaticBodyStaysStaticAndHasNoVelocity)
    {
        const BodyId ground = AddGround();
        EXPECT_EQ(m_world->GetBodyType(ground), BodyType::Static);
        // A static body cannot be made kinematic, and impulses do not move it; the request is
        // logged as a warning and the type stays.
        m_world->SetKinematic(ground, true);
        m_world->AddImpulse(ground, {0.0f, 10.0f, 0.0f});
        Steps(5);
        EXPECT_EQ(m_world->GetBodyType(ground), BodyType::Static);
        // A tolerance of 0 asks for the very same position, since nothing may have touched it.
        EXPECT_TRUE(Near(m_world->GetPose(ground).Position, {0.0f, -0.5f, 0.0f}, 0.0f));
        EXPECT_FLOAT_EQ(m_world->GetMass(ground), 0.0f);
        EXPECT_TRUE(m_log.Contains("static", LogLevel::Warning));
    }

    TEST_F(PhysicsTest, BoxFallingOnAGroundBoxComesToRestAndSleeps)
    {
        AddGround();
        const BodyId box = AddBody({0.0f, 3.0f, 0.0f}, 1.0f, Box(glm::vec3(0.5f)));
        ASSERT_FALSE(m_world->IsSleeping(box));

        ASSERT_TRUE(StepUntilAsleep(box, 10.0f));
        // The half height is 0.5 and the ground's top is at y = 0. The tolerance leaves room for
        // the small overlap or gap of a resting contact.
        EXPECT_NEAR(m_world->GetPose(box).Position.y, 0.5f, 0.02f);
        EXPECT_TRUE(Near(m_world->GetLinearVelocity(box), glm::vec3(0.0f), 1.0e-6f));
        // The static ground does not count as awake, so nothing is left once the box sleeps.
        EXPECT_EQ(m_world->AwakeBodyCount(), 0);
    }

    TEST_F(PhysicsTest, StackOfBoxesComesToRestAndSleeps)
    {
        AddGround();
        std::vector<BodyId> stack;
        // Unit cubes 1.01 apart start with gaps of 1 cm, so they settle on each other instead of
        // being pushed apart by an overlap.
        for (int i = 0; i < 4; ++i)
            stack.push_back(AddBody({0.0f, 0.5f + 1.01f * static_cast<float>(i), 0.0f}, 1.0f, Box(glm::vec3(0.5f))));

        // Only the top box is waited for. Bodies in contact fall asleep as one group, so the ones
        // below it must be asleep as well.
        ASSERT_TRUE(StepUntilAsleep(stack.back(), 15.0f));
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_TRUE(m_world->IsSleeping(stack[i])) << i;
            EXPECT_TRUE(Near(m_world->GetPose(stack[i]).Position, {0.0f, 0.5f + static_cast<float>(i), 0.0f}, 0.03f))
                << "box " << i;
        }
    }

    TEST_F(PhysicsTest, BodyRestingOnAStillKinematicBodySleepsAndWakesWhenItMoves)
    {
        const BodyId platform = AddBody({0.0f, 0.0f, 0.0f}, 1.0f, Box({2.0f, 0.25f, 2.0f}), "Default", true);
        const BodyId crate = AddBody({0.0f, 0.75f, 0.0f}, 1.0f, Box(glm::vec3(0.5f)));
        // The platform's top and the crate's bottom both start at 0.25. A kinematic body that
        // stands still must not keep the crate awake.
        ASSERT_TRUE(StepUntilAsleep(crate, 10.0f));

        // The platform rises; the crate rides along.
        glm::vec3 target{0.0f, 0.0f, 0.0f};
        for (int i = 0; i < 25; ++i)
        {
            // This is 1 m/s upwards, 0.5 m in all, so the crate should end near y = 1.25.
            target.y += 0.02f;
            m_world->MoveKinematic(platform, PhysicsPose{target, glm::identity<glm::quat>()});
            Steps(1);
        }
        // No call wakes the crate directly: the motion of the platform beneath it has to.
        EXPECT_FALSE(m_world->IsSleeping(crate));
        EXPECT_NEAR(m_world->GetPose(crate).Position.y, 0.75f + target.y, 0.03f);
        EXPECT_TRUE(Near(m_world->GetPose(platform).Position, target, 1.0e-5f));
    }

    TEST_F(PhysicsTest, SleepingBodyWakesOnImpulse)
    {
        AddGround();
        const BodyId box = AddBody({0.0f, 0.5f, 0.0f}, 1.0f, Box(glm::vec3(0.5f)));
        ASSERT_TRUE(StepUntilAsleep(box, 10.0f));
        m_world->AddImpulse(box, {0.0f, 5.0f, 0.0f});
        EXPECT_FALSE(m_world->IsSleeping(box));
        Steps(5);
        // The impulse gives 5 m/s, and five steps under gravity lift the box by about 0.44, to
        // 0.94.
        EXPECT_GT(m_world->GetPose(box).Position.y, 0.8f);
    }

    TEST_F(PhysicsTest, SleepAndWakeUpAreImmediate)
    {
        const BodyId ball = AddBody({0.0f, 5.0f, 0.0f}, 1.0f, Sphere(0.3f));
        // The ball is put to sleep in mid-air, where it would never come to rest by itself, so
        // staying at 5 proves that gravity does not act on a sleeping body.
        m_world->Sleep(ball);
        EXPECT_TRUE(m_world->IsSleeping(ball));
        Steps(10);
        EXPECT_NEAR(m_world->GetPose(ball).Position.y, 5.0f, 1.0e-6f);
        m_world->WakeUp(ball);
        EXPECT_FALSE(m_world->IsSleeping(ball));
        Steps(10);
        EXPECT_LT(m_world->GetPose(ball).Position.y, 5.0f);
    }

    TEST_F(PhysicsTest, MovedBodiesListsAwakeDynamicBodiesInIdOrder)
    {
        AddGround();
        const BodyId kinematic = AddBody({5.0f, 1.0f, 0.0f}, 1.0f, Sphere(0.3f), "Default", true);
        const BodyId resting = AddBody({0.0f, 0.5f, 0.0f}, 1.0f, Box(glm::vec3(0.5f)));
        ASSERT_TRUE(StepUntilAsleep(resting, 10.0f));
        const BodyId a = AddBody({-3.0f, 4.0f, 0.0f}, 1.0f, Sphere(0.3f));
        const BodyId b = AddBody({3.0f, 4.0f, 0.0f}, 1.0f, Sphere(0.3f));
        // The kinematic body does move in this step, yet it is left out: its caller already knows
        // where it goes. The static ground and the sleeping box are left out too.
        m_world->MoveKinematic(kinematic, PhysicsPose{{5.0f, 2.0f, 0.0f}, glm::identity<glm::quat>()});

        Steps(1);

        std::vector<BodyId> expected{a, b};
        // The list is ordered by id, not by the order in which bodies moved or were made, so the
        // expected ids are sorted in the same way.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(m_world->MovedBodies(), expected);

        // The same bodies with their user data and where the step left them.
        int tag = 7;
        // Only a gets a tag, so b shows that a body without user data reports null.
        m_world->SetBodyUserData(a, &tag);
        Steps(1);
        const std::vector<MovedBody>& moved = m_world->MovedPoses();
        ASSERT_EQ(moved.size(), 2u);
        for (const MovedBody& body : moved)
        {
            EXPECT_TRUE(Near(body.Pose.Position, m_world->GetPose(body.Body).Position, 0.0f));
            EXPECT_EQ(body.UserData, body.Body == a ? &tag : nullptr);
        }
        // Both lists describe the same step in the same order, so an entry of one can be matched
        // with the other by its index.
        EXPECT_EQ(moved[0].Body, m_world->MovedBodies()[0]);
    }

    TEST_F(PhysicsTest, MovedBodiesKeepsTheStepsIdsWhenABodyIsDestroyedAfterIt)
    {
        const BodyId a = AddBody({-3.0f, 4.0f, 0.0f}, 1.0f, Sphere(0.3f));
        const BodyId b = AddBody({3.0f, 4.0f, 0.0f}, 1.0f, Sphere(0.3f));
        Steps(1);

        // The list is read only after the destroy, and a new body takes the freed slot.
        m_world->DestroyBody(a);
        const BodyId c = AddBody({0.0f, 4.0f, 0.0f}, 1.0f, Sphere(0.3f));
        // The rest of the test means something only if the slot was really taken again; otherwise
        // a mix-up of a and c could not happen.
        ASSERT_EQ(c.Index, a.Index);

        std::vector<BodyId> expected{a, b};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(m_world->MovedBodies(), expected);
        // The list still names the old id, which is dead, and not the new body in its slot. The
        // comparison finds where a landed after sorting, so callers must check IsAlive before
        // using an entry later.
        EXPECT_FALSE(m_world->IsAlive(m_world->MovedBodies()[a < b ? 0 : 1]));
    }

    TEST_F(PhysicsTest, BothVelocitiesAreReadAndSetTogether)
    {
        const BodyId body = AddBody({0.0f, 10.0f, 0.0f}, 2.0f, Box(glm::vec3(0.5f)));
        // Without gravity the values must come back exactly, and one step moves the body by (0.02,
        // 0.04, 0.06).
        m_world->SetUseGravity(body, false);
        m_world->SetVelocities(body, {1.0f, 2.0f, 3.0f}, {0.0f, 0.5f, 0.0f});
        glm::vec3 linear;
        glm::vec3 angular;
        m_world->GetVelocities(body, linear, angular);
        EXPECT_TRUE(Near(linear, {1.0f, 2.0f, 3.0f}, 0.0f));
        EXPECT_TRUE(Near(angular, {0.0f, 0.5f, 0.0f}, 0.0f));
        Steps(1);
        EXPECT_TRUE(Near(m_world->GetPose(body).Position, {0.02f, 10.04f, 0.06f}, 1e-5f));

        const BodyId kinematic = AddBody({5.0f, 1.0f, 0.0f}, 1.0f, Sphere(0.3f), "Default", true);
        m_world->SetVelocities(kinematic, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
        m_world->GetVelocities(kinematic, linear, angular);
        // The set is ignored, as this body has not been moved by a target and so has no velocity
        // of its own.
        EXPECT_TRUE(Near(linear, glm::vec3(0.0f), 0.0f)) << "kinematic bodies keep the velocity of their motion";
    }

    TEST_F(PhysicsTest, StaleIdsLogAndDoNothing)
    {
        const BodyId body = AddBody({0.0f, 1.0f, 0.0f}, 1.0f, Sphere(0.3f));
        m_world->DestroyBody(body);
        EXPECT_FALSE(m_world->IsAlive(body));
        EXPECT_EQ(m_world->BodyCount(), 0);

        m_world->AddImpulse(body, {1.0f, 0.0f, 0.0f});
        EXPECT_TRUE(m_log.Contains("[Physics] AddImpulse: unknown or destroyed body", LogLevel::Warning));
        // A read through a dead id gives a default pose at the origin, not the last place of the
        // body.
        EXPECT_TRUE(Near(m_world->GetPose(body).Position, glm::vec3(0.0f), 0.0f));

        // The slot is used again, under another id.
        const BodyId next = AddBody({0.0f, 1.0f, 0.0f}, 1.0f, Sphere(0.3f));
        EXPECT_EQ(next.Index, body.Index);
        // The index alone does not identify a body: the ids must differ although the slot is the
        // same, or the old handle would reach the new body.
        EXPECT_NE(next, body);
        EXPECT_FALSE(m_world->IsAlive(body));
        EXPECT_TRUE(m_world->IsAlive(next));
    }

    TEST_F(PhysicsTest, InvalidSettingsAreRefusedWithAMessage)
    {
        BodyDesc desc;
        desc.Mass = -1.0f;
        // A refused body comes back as an id that tests false, and the world stays usable for the
        // next attempt.
        EXPECT_FALSE(m_world->CreateBody(desc));
        desc.Mass = 1.0f;
        desc.Layer = 40;
        EXPECT_FALSE(m_world->CreateBody(desc));
        // One message for each refusal, and no others so far.
        EXPECT_EQ(m_log.Count(LogLevel::Warning), 2);

        const BodyId body = AddBody({0.0f, 1.0f, 0.0f}, 1.0f, Sphere(0.3f));
        // One zero half extent would make a flat box, so the collider is refused while the body
        // itself stays.
        EXPECT_FALSE(m_world->AddCollider(body, Box(glm::vec3(0.0f, 1.0f, 1.0f))));
        ColliderDesc mesh;
        mesh.Type = ShapeType::Mesh;
        const glm::vec3 vertices[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
        const std::uint32_t indices[] = {0, 1, 2};
        mesh.Vertices = vertices;
        mesh.Indices = indices;
        // The single triangle is well formed, so the refusal comes from the body being dynamic:
        // mesh colliders are for static bodies.
        EXPECT_FALSE(m_world->AddCollider(body, mesh));
        EXPECT_TRUE(m_log.Contains("needs a static body", LogLevel::Warning));
    }

    TEST_F(PhysicsTest, FastBodyWithContinuousCollisionStopsAtAThinWall)
    {
        // A 5 cm wall at x = 5; a 0.1 m ball at 200 m/s covers 4 m per step.
        AddBody({5.0f, 1.0f, 0.0f}, 0.0f, Box({0.025f, 2.0f, 2.0f}));
        m_world->SetGravity(glm::vec3(0.0f));
        // Fires one ball at the wall and returns its final x. The ball is destroyed before
        // returning, so the second launch does not meet the first one.
        auto launch = [&](bool ccd) {
            BodyDesc desc;
            desc.Pose.Position = {0.0f, 1.0f, 0.0f};
            desc.ContinuousCollision = ccd;
            const BodyId ball = m_world->CreateBody(desc);
            m_world->AddCollider(ball, Sphere(0.1f));
            m_world->SetLinearVelocity(ball, {200.0f, 0.0f, 0.0f});
            // Without continuous collision the ball is tested only at x = 4, 8 and 12, and the
            // wall from 4.975 to 5.025 lies between two of those places.
            Steps(3);
            const float x = m_world->GetPose(ball).Position.x;
            m_world->DestroyBody(ball);
            return x;
        };
        EXPECT_GT(launch(false), 5.0f);
        EXPECT_LT(launch(true), 5.0f);
    }

    TEST_F(PhysicsTest, DisabledBodyLeavesSimulationAndQueriesUntilEnabled)
    {
        const BodyId ball = AddBody({0.0f, 5.0f, 0.0f}, 1.0f, Sphere(0.5f));
        // Disabling keeps the id valid and the pose readable, unlike destroying the body.
        m_world->SetBodyEnabled(ball, false);
        Steps(10);
        PhysicsHit hit;
        EXPECT_NEAR(m_world->GetPose(ball).Position.y, 5.0f, 1.0e-6f);
        EXPECT_FALSE(m_world->Raycast({0.0f, 5.0f, -5.0f}, {0.0f, 0.0f, 1.0f}, 10.0f, hit));

        m_world->SetBodyEnabled(ball, true);
        // Cast before any step, so enabling must put the body back into queries at once. The ray
        // starts 5 m in front of the ball's centre and reaches 5 m beyond it.
        EXPECT_TRUE(m_world->Raycast({0.0f, 5.0f, -5.0f}, {0.0f, 0.0f, 1.0f}, 10.0f, hit));
        Steps(10);
        EXPECT_LT(m_world->GetPose(ball).Position.y, 5.0f);
    }

    TEST_F(PhysicsTest, LayerChangeTakesEffectInContacts)
    {
        // The test edits a copy, which takes effect only when it is handed to SetLayers. Only the
        // pair of Ghost and Ground is switched off.
        PhysicsLayers layers = m_layers;
        const int ghost = 20;
        layers.SetLayerName(ghost, "Ghost");
        layers.SetCollides(ghost, Layer("Ground"), false);
        m_world->SetLayers(layers);
        AddGround();
        const BodyId box = AddBody({0.0f, 0.5f, 0.0f}, 1.0f, Box(glm::vec3(0.5f)));
        Steps(25);
        // The box must first rest on the ground under its old layer, so that a contact exists when
        // the layer changes.
        EXPECT_NEAR(m_world->GetPose(box).Position.y, 0.5f, 0.02f);

        m_world->SetLayer(box, ghost);
        EXPECT_EQ(m_world->GetLayer(box), ghost);
        Steps(25);
        // The existing contact has to be dropped as well. Falling freely for 25 steps covers about
        // 1.28 m, which puts the centre near -0.78.
        EXPECT_LT(m_world->GetPose(box).Position.y, -0.5f);
    }
}
