/*
 * Tests hinge and character joints as components in a stepped scene, by watching where the jointed
 * bodies go. A joint without a connected body is fixed to the world, otherwise it ties its own
 * body to the other one. The checks compare positions with the circle, limit or rest height that
 * the joint should impose, and follow the joint as its connected body is switched off and on.
 */
#include "PhysicsSceneTest.h"

#include "engine/physics/CharacterJoint.h"
#include "engine/physics/HingeJoint.h"

namespace engine::test
{
    TEST_F(PhysicsSceneTest, HingeToTheWorldSwingsAPendulumAboutItsAnchor)
    {
        // A 0.2 m cube on a 1 m arm, hinged to the world at (0, 5, 0) about z, let go level.
        Rigidbody* bob = Box("Bob", {1.0f, 5.0f, 0.0f}, Vector3(0.2f));
        // Angular drag would take energy out of the swing and lower the top speed that is compared
        // at the end.
        bob->SetAngularDrag(0.0f);
        HingeJoint* hinge = bob->GetGameObject().AddComponent<HingeJoint>();
        // The anchor is relative to the bob: (1, 5, 0) + (-1, 0, 0) puts the pivot at (0, 5, 0).
        hinge->SetAnchor({-1.0f, 0.0f, 0.0f});
        hinge->SetAxis({0.0f, 0.0f, 1.0f});
        float fastest = 0.0f;
        for (int i = 0; i < 60; ++i)
        {
            Step();
            const Vector3 p = bob->GetTransform().GetPosition();
            ASSERT_NEAR(glm::length(p - Vector3(0.0f, 5.0f, 0.0f)), 1.0f, 0.02f) << "step " << i;
            ASSERT_NEAR(p.z, 0.0f, 1e-3f);
            // The peak is kept over the whole run, because no step is known in advance to land on
            // the bottom of the swing.
            fastest = std::max(fastest, glm::length(bob->GetVelocity()));
        }
        EXPECT_TRUE(hinge->IsActiveInWorld());
        // Energy: at the bottom ω² = 2·m·g·d / I, with I = m·d² + m·(0.2² + 0.2²)/12 about the pivot.
        const float inertia = 1.0f + (0.04f + 0.04f) / 12.0f;
        // The mass cancels out, and with a 1 m arm the speed in m/s equals ω: sqrt(19.62 / 1.0067)
        // ≈ 4.41.
        EXPECT_NEAR(fastest, std::sqrt(2.0f * 9.81f / inertia), 0.1f);
    }

    TEST_F(PhysicsSceneTest, HingeKeepsTheChildOnItsCircleAndWithinItsLimits)
    {
        Rigidbody* post = Box("Post", {0.0f, 5.0f, 0.0f}, Vector3(0.2f), true);
        GameObject* armObject = Object("Arm", {1.0f, 5.0f, 0.0f});
        armObject->AddComponent<BoxCollider>()->SetSize({0.2f, 0.2f, 0.2f});
        Rigidbody* arm = armObject->AddComponent<Rigidbody>();
        HingeJoint* hinge = armObject->AddComponent<HingeJoint>();
        hinge->SetConnectedBody(post);
        // Pivot 1 m towards -x from the arm, at the post; turning about z swings the arm down.
        hinge->SetLimits(true, -45.0f, 45.0f);
        // The anchor and axis are set after the connected body and the limits, so the joint has to
        // take up changes in this order too and keep the limits it was given.
        hinge->SetAnchor({-1.0f, 0.0f, 0.0f});
        hinge->SetAxis({0.0f, 0.0f, 1.0f});
        // Long enough for the arm to fall to its stop and settle there, as the checks below expect
        // a resting pose.
        Frames(180);
        const Vector3 p = arm->GetTransform().GetPosition();
        EXPECT_NEAR(glm::length(p - Vector3(0.0f, 5.0f, 0.0f)), 1.0f, 0.02f) << "on its circle about the pivot";
        EXPECT_NEAR(p.z, 0.0f, 0.01f) << "in the hinge's plane";
        // Held at the limit: 45 degrees below the horizontal.
        EXPECT_NEAR(p.y, 5.0f - std::sqrt(0.5f), 0.03f);
        // The sign depends on the direction of the axis and on which body is measured against
        // which, so only the size is compared.
        EXPECT_NEAR(std::abs(hinge->GetAngle()), 45.0f, 2.0f);
    }

    TEST_F(PhysicsSceneTest, JointGoesWithItsConnectedBodyAndComesBackWithIt)
    {
        Rigidbody* parent = Box("Parent", {0.0f, 5.0f, 0.0f}, Vector3(0.2f), true);
        Rigidbody* child = Box("Child", {0.0f, 4.0f, 0.0f}, Vector3(0.2f));
        CharacterJoint* joint = child->GetGameObject().AddComponent<CharacterJoint>();
        joint->SetConnectedBody(parent);
        Step();
        EXPECT_TRUE(joint->IsActiveInWorld());

        // The joint sits on the child, which stays active; losing the other end alone must take it
        // out of the world.
        parent->GetGameObject().SetActive(false);
        EXPECT_FALSE(joint->IsActiveInWorld());
        Step(20);
        EXPECT_LT(child->GetTransform().GetPosition().y, 3.9f) << "nothing holds it now";

        // The child is put back and stopped before the parent returns, so that the joint starts
        // again from the first layout, without the speed of the fall.
        child->GetTransform().SetPosition({0.0f, 4.0f, 0.0f});
        child->SetVelocity(Vector3(0.0f));
        parent->GetGameObject().SetActive(true);
        Step();
        EXPECT_TRUE(joint->IsActiveInWorld());
        // Without a working joint the child would fall far below the tolerance in this many steps.
        Step(50);
        EXPECT_NEAR(child->GetTransform().GetPosition().y, 4.0f, 0.02f) << "held 1 m below its parent again";
    }

    TEST_F(PhysicsSceneTest, JointWithoutARigidbodyOnItsObjectIsLoggedOnce)
    {
        GameObject* go = Object("Loose");
        go->AddComponent<HingeJoint>();
        // Several steps are taken because the count of exactly one proves that the warning is not
        // repeated on each of them.
        Step(3);
        EXPECT_TRUE(m_log.Contains("Joint on \"Loose\" needs a Rigidbody", LogLevel::Warning));
        EXPECT_EQ(m_log.Count(LogLevel::Warning), 1);
    }
}
