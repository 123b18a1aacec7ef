/*
 * Builds small scenes, advances the physics system by fixed steps or whole frames, and checks the
 * poses, velocities and body counts that result. Pose data crosses between Rigidbody and Transform
 * in both directions: a simulated body writes its pose to its transform, while a kinematic body,
 * or a pose set by hand, goes from the transform to the body. Several tests therefore read both
 * sides and require them to agree. The expected numbers rest on a fixed step of 0.02 s.
 */
#include "PhysicsSceneTest.h"

#include "engine/scene/Scene.h"

namespace engine::test
{
    TEST_F(PhysicsSceneTest, FallingBodyFollowsFreeFallThenRestsOnTheGroundWithItsPoseWrittenBack)
    {
        Ground();
        Rigidbody* body = Box("Crate", {0.0f, 3.0f, 0.0f});
        const Transform& t = body->GetTransform();

        // Semi-implicit Euler: after n steps the body has fallen g·dt²·n(n+1)/2.
        Step(10);
        // For n = 10 the sum is 10·11/2 = 55, so the fall is 9.81 · 0.0004 · 55 ≈ 0.216 m and the
        // box stands near y = 2.784. Explicit Euler would give 45 in place of 55, a gap of 0.04 m
        // that the tolerance catches.
        const float dt = PhysicsWorld::c_FixedStep;
        EXPECT_NEAR(t.GetPosition().y, 3.0f - 9.81f * dt * dt * 55.0f, 1e-4f);
        EXPECT_NEAR(body->GetVelocity().y, -9.81f * dt * 10.0f, 1e-4f);

        Frames(180);
        // The centre of a box one unit high rests at half its height.
        EXPECT_TRUE(Near(t.GetPosition(), {0.0f, 0.5f, 0.0f}, 0.02f));
        EXPECT_TRUE(Near(t.GetRotation(), math::Identity(), 1e-4f));
        EXPECT_TRUE(body->IsSleeping());
        EXPECT_TRUE(Near(body->GetPosition(), t.GetPosition(), 1e-5f));
    }

    TEST_F(PhysicsSceneTest, KinematicBodyFollowsItsTransformAndPushesWhatIsInTheWay)
    {
        Ground();
        Rigidbody* pusher = Box("Pusher", {-3.0f, 0.5f, 0.0f}, Vector3(1.0f), true, 5.0f);
        Rigidbody* crate = Box("Crate", {0.0f, 0.5f, 0.0f});
        // Letting the crate settle first means that any later shift along x comes from the pusher.
        Frames(30);
        ASSERT_TRUE(Near(crate->GetTransform().GetPosition(), {0.0f, 0.5f, 0.0f}, 0.01f));

        // 3 m/s towards +x, one fixed step per frame.
        for (int i = 0; i < 100; ++i)
        {
            pusher->GetTransform().Translate({0.06f, 0.0f, 0.0f});
            Step();
            // Checked in every step, because a body that trails its transform by one step would be
            // off by 0.06, far above the tolerance.
            ASSERT_TRUE(Near(pusher->GetPosition(), pusher->GetTransform().GetPosition(), 1e-4f)) << "step " << i;
        }
        EXPECT_NEAR(pusher->GetTransform().GetPosition().x, 3.0f, 1e-4f);
        EXPECT_NEAR(pusher->GetTransform().GetPosition().y, 0.5f, 1e-6f) << "gravity must not act on it";
        // With the pusher at x = 3 its front face is at 3.5, and a unit box touching it has its
        // centre near 4. The crate started at 0, so only a real push takes it past 3.5.
        EXPECT_GT(crate->GetTransform().GetPosition().x, 3.5f) << "the crate was pushed ahead";
    }

    TEST_F(PhysicsSceneTest, MovingASimulatedBodyByHandPutsItThereAndKeepsItsVelocity)
    {
        Rigidbody* body = Box("Ball", {0.0f, 10.0f, 0.0f});
        body->SetUseGravity(false);
        body->SetVelocity({1.0f, 0.0f, 0.0f});
        Step();
        body->GetTransform().SetPosition({5.0f, 2.0f, 0.0f});
        Step();
        // The step starts from the position set by hand and adds one step of motion: 5 + 1 · 0.02
        // = 5.02.
        EXPECT_TRUE(Near(body->GetTransform().GetPosition(), {5.02f, 2.0f, 0.0f}, 1e-4f));
        EXPECT_TRUE(Near(body->GetVelocity(), {1.0f, 0.0f, 0.0f}, 1e-5f));
    }

    struct ForceCase
    {
        const char* Label;
        ForceMode Mode;
        /// Velocity change of a 2 kg body at rest pushed by (4, 0, 0), after one step.
        float ExpectedSpeed;
    };

    // GoogleTest finds this by argument-dependent lookup and prints the label in place of the
    // struct's raw bytes.
    void PrintTo(const ForceCase& c, std::ostream* out) { *out << c.Label; }

    class RigidbodyForceTest : public PhysicsSceneTest, public ::testing::WithParamInterface<ForceCase>
    {
    };

    TEST_P(RigidbodyForceTest, EachModeChangesTheVelocityByItsOwnRule)
    {
        Rigidbody* body = Box("Body", {0.0f, 10.0f, 0.0f}, Vector3(1.0f), false, 2.0f);
        body->SetUseGravity(false);
        // Stepping before the push leaves exactly one step in which the force can act.
        Step();
        body->AddForce({4.0f, 0.0f, 0.0f}, GetParam().Mode);
        Step();
        EXPECT_NEAR(body->GetVelocity().x, GetParam().ExpectedSpeed, 1e-4f);
    }

    // Force and Impulse divide by the mass of 2, Force and Acceleration multiply by the step. That
    // gives 0.04, 0.08, 2 and 4, all different, so a mode handled by another mode's rule fails.
    INSTANTIATE_TEST_SUITE_P(PhysicsScene, RigidbodyForceTest,
        ::testing::Values(ForceCase{"Force", ForceMode::Force, 4.0f / 2.0f * 0.02f},
            ForceCase{"Acceleration", ForceMode::Acceleration, 4.0f * 0.02f},
            ForceCase{"Impulse", ForceMode::Impulse, 4.0f / 2.0f}, ForceCase{"VelocityChange", ForceMode::VelocityChange, 4.0f}),
        [](const ::testing::TestParamInfo<ForceCase>& info) { return std::string(info.param.Label); });

    TEST_F(PhysicsSceneTest, DragTakesItsShareOfTheVelocityEachStep)
    {
        // A drag d takes the share d · 0.02 in a step, and the damping is what 50 steps, one
        // second, take together. For 0.05 the share is 0.001 and the damping 1 − 0.999^50 ≈ 0.049.
        // A drag of 100 would take twice the velocity in one step, so the result is held at 1.
        EXPECT_EQ(Rigidbody::DampingFromDrag(0.0f), 0.0f);
        EXPECT_NEAR(Rigidbody::DampingFromDrag(0.05f), 1.0f - std::pow(1.0f - 0.001f, 50.0f), 1e-5f);
        EXPECT_EQ(Rigidbody::DampingFromDrag(100.0f), 1.0f);

        Rigidbody* body = Box("Body", {0.0f, 10.0f, 0.0f});
        body->SetUseGravity(false);
        body->SetDrag(1.0f);
        Step();
        body->SetVelocity({10.0f, 0.0f, 0.0f});
        Step(50);
        // Each step keeps 0.98 of the speed, which leaves about 3.64 of the initial 10.
        EXPECT_NEAR(body->GetVelocity().x, 10.0f * std::pow(0.98f, 50.0f), 0.01f);
    }

    TEST_F(PhysicsSceneTest, CollidersOnChildObjectsFormOneBodyWithTheRigidbodyAbove)
    {
        Ground();
        GameObject* root = Object("Dumbbell", {0.0f, 2.0f, 0.0f});
        Rigidbody* body = root->AddComponent<Rigidbody>();
        for (float x : {-1.0f, 1.0f})
        {
            GameObject* end = Object(x < 0 ? "Left" : "Right", {x, 2.0f, 0.0f}, &root->GetTransform());
            end->AddComponent<SphereCollider>()->SetRadius(0.25f);
            // The sphere must find the Rigidbody on its parent as soon as it is added, before any
            // step runs.
            EXPECT_EQ(end->GetComponent<SphereCollider>()->GetAttachedRigidbody(), body);
        }
        Frames(120);
        // Both ends rest on the ground, moved by the root's write-back only.
        for (Transform* end : root->GetTransform().Children())
            EXPECT_NEAR(end->GetPosition().y, 0.25f, 0.02f) << end->GetGameObject().GetName();
        EXPECT_NEAR(root->GetTransform().GetPosition().y, 0.25f, 0.02f);
        EXPECT_EQ(PhysicsSystem::Get().GetWorld().BodyCount(), 2) << "the ground and the dumbbell";
    }

    TEST_F(PhysicsSceneTest, BodyNestedUnderAnotherMovingBodyIsWrittenWhereItIs)
    {
        // The inner body is created first, so it comes first in the world's order; it must still
        // be written after the outer one, which would otherwise drag it along.
        GameObject* outer = Object("Outer", {0.0f, 5.0f, 0.0f});
        GameObject* inner = Object("Inner", {0.0f, 8.0f, 0.0f}, &outer->GetTransform());
        inner->AddComponent<SphereCollider>()->SetRadius(0.2f);
        Rigidbody* innerBody = inner->AddComponent<Rigidbody>();
        innerBody->SetUseGravity(false);
        // This frame brings the inner body into the world while the outer object still has no
        // body, which sets up the order described above.
        Frames(1);
        outer->AddComponent<BoxCollider>();
        Rigidbody* outerBody = outer->AddComponent<Rigidbody>();
        Step(20);
        // Twenty steps make a fall of 9.81 · 0.0004 · 210 ≈ 0.82, to about y = 4.18. To stay at 8,
        // the inner object's offset from its parent has to grow by the same amount.
        EXPECT_LT(outer->GetTransform().GetPosition().y, 4.5f) << "the outer body falls";
        EXPECT_TRUE(Near(inner->GetTransform().GetPosition(), {0.0f, 8.0f, 0.0f}, 1e-4f)) << "the inner one floats";
        EXPECT_TRUE(Near(innerBody->GetPosition(), inner->GetTransform().GetPosition(), 1e-4f));
        EXPECT_TRUE(Near(outerBody->GetPosition(), outer->GetTransform().GetPosition(), 1e-4f));
    }

    TEST_F(PhysicsSceneTest, DeactivatedBodyLeavesTheWorldAndComesBackWhereItsTransformStands)
    {
        Ground();
        Rigidbody* body = Box("Crate", {0.0f, 0.5f, 0.0f});
        Frames(10);
        PhysicsWorld& world = PhysicsSystem::Get().GetWorld();
        EXPECT_EQ(world.BodyCount(), 2);

        body->GetGameObject().SetActive(false);
        // The body leaves at once, without waiting for a step; the one left is the ground.
        EXPECT_EQ(world.BodyCount(), 1);
        Frames(10);
        EXPECT_TRUE(Near(body->GetTransform().GetPosition(), {0.0f, 0.5f, 0.0f}, 0.01f)) << "nothing moves it meanwhile";

        // Moved while inactive, so the body must take its pose from the transform on return and
        // not resume at x = 0.
        body->GetTransform().SetPosition({2.0f, 4.0f, 0.0f});
        body->GetGameObject().SetActive(true);
        Frames(180);
        EXPECT_EQ(world.BodyCount(), 2);
        EXPECT_TRUE(Near(body->GetTransform().GetPosition(), {2.0f, 0.5f, 0.0f}, 0.02f));
    }

    TEST_F(PhysicsSceneTest, InstantiatedCopiesOfATemplateFallAsBodiesOfTheirOwn)
    {
        Ground();
        GameObject* prefab = m_engine.GetTemplates().CreateGameObject("Crate");
        Rigidbody* prefabBody = prefab->AddComponent<Rigidbody>();
        prefabBody->SetMass(3.0f);
        prefab->AddComponent<BoxCollider>()->SetSize({0.5f, 0.5f, 0.5f});

        GameObject* a = Instantiate(*prefab, Vector3(-2.0f, 3.0f, 0.0f), math::Identity());
        GameObject* b = Instantiate(*prefab, Vector3(2.0f, 6.0f, 0.0f), math::Identity());
        // Counted before any frame runs, so each copy must register during Instantiate.
        EXPECT_EQ(PhysicsSystem::Get().RigidbodyCount(), 2) << "the template itself stays out of the world";
        Frames(240);
        for (GameObject* copy : {a, b})
        {
            EXPECT_NEAR(copy->GetTransform().GetPosition().y, 0.25f, 0.02f) << copy->GetName();
            EXPECT_EQ(copy->GetComponent<Rigidbody>()->GetMass(), 3.0f);
            EXPECT_TRUE(Near(copy->GetComponent<BoxCollider>()->GetSize(), Vector3(0.5f), 0.0f));
        }
        EXPECT_TRUE(Near(prefab->GetTransform().GetPosition(), Vector3(0.0f), 0.0f));
    }

    TEST_F(PhysicsSceneTest, ColliderMovedUnderARigidbodyJoinsItsBody)
    {
        Ground();
        Rigidbody* body = Box("Cart", {0.0f, 3.0f, 0.0f});
        GameObject* loose = Object("Loose", {0.0f, 3.0f, 2.0f});
        SphereCollider* sphere = loose->AddComponent<SphereCollider>();
        Frames(2);
        EXPECT_EQ(sphere->GetAttachedRigidbody(), nullptr);

        loose->GetTransform().SetParent(&body->GetTransform(), true);
        Frames(180);
        EXPECT_EQ(sphere->GetAttachedRigidbody(), body);
        // The bound lies well below the starting height of 3 without fixing the pose in which the
        // joined shape comes to rest.
        EXPECT_LT(loose->GetTransform().GetPosition().y, 1.0f) << "it falls with the cart";
    }

    TEST_F(PhysicsSceneTest, SwitchingToKinematicHoldsTheBodyWhereItIs)
    {
        Rigidbody* body = Box("Body", {0.0f, 10.0f, 0.0f});
        Step(20);
        const float height = body->GetTransform().GetPosition().y;
        body->SetKinematic(true);
        Step(20);
        // After 20 steps the body falls at about 3.9 m/s; if that speed still acted, it would sink
        // another 1.6 m here.
        EXPECT_NEAR(body->GetTransform().GetPosition().y, height, 1e-5f);
        body->SetKinematic(false);
        Step(5);
        EXPECT_LT(body->GetTransform().GetPosition().y, height);
    }

    TEST_F(PhysicsSceneTest, DestroyedRigidbodyLeavesItsCollidersAsStaticOnes)
    {
        Rigidbody* body = Box("Crate", {0.0f, 5.0f, 0.0f});
        // Fetched now because the Rigidbody can't be asked for its neighbour once it is destroyed.
        BoxCollider* box = body->GetComponent<BoxCollider>();
        Frames(2);
        DestroyImmediate(body);
        EXPECT_EQ(box->GetAttachedRigidbody(), nullptr);
        const float height = box->GetTransform().GetPosition().y;
        Frames(30);
        // Zero tolerance: a static collider must not be written to at all.
        EXPECT_NEAR(box->GetTransform().GetPosition().y, height, 0.0f);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 20.0f, hit));
        EXPECT_EQ(hit.collider, box);
        EXPECT_EQ(hit.rigidbody, nullptr);
    }
}
