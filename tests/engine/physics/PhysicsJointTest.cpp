/*
 * Tests hinge and cone-twist joints: their limits, how well they hold the pivot, contacts between
 * joined bodies, and what becomes of a joint when a body is destroyed, disabled or unsuitable. The
 * shared fixture hangs a capsule below a static anchor. The limit tests turn gravity off, start
 * the capsule with Swing, then step and measure its angle and PivotGap. Joint frames are local to
 * their bodies, so the pivot is given twice and both must name the same world point at the start.
 */
#include "PhysicsTest.h"

#include <algorithm>
#include <cmath>

namespace engine::test
{
    namespace
    {
        // Frames whose z axis (the hinge axis) points along world +x.
        glm::quat HingeAlongX() { return glm::angleAxis(glm::radians(90.0f), glm::vec3(0.0f, 1.0f, 0.0f)); }
        // Frames whose x axis (the cone's twist axis) points down.
        glm::quat TwistDown() { return glm::angleAxis(glm::radians(-90.0f), glm::vec3(0.0f, 0.0f, 1.0f)); }

        /// A static anchor at (0, 10, 0) and a 1 m capsule hanging from it.
        class PhysicsJointSceneTest : public PhysicsTest
        {
        protected:
            PhysicsJointSceneTest()
            {
                // The mass of 0 makes the anchor static.
                m_anchor = AddBody({0.0f, 10.0f, 0.0f}, 0.0f, Sphere(0.05f));
                ColliderDesc capsule;
                capsule.Type = ShapeType::Capsule;
                capsule.Radius = 0.05f;
                capsule.Height = 1.0f;
                // The capsule spans y 8.95 to 9.95, so its top just meets the bottom of the 0.05 m
                // anchor sphere. The pivot at the anchor's centre is therefore 0.55 m above the
                // capsule's centre, the value used in each FrameB.
                m_bob = AddBody({0.0f, 9.45f, 0.0f}, 1.0f, capsule);
            }

            /// Sets the bob turning about the anchor at `angularVelocity`, as a rigid swing would.
            void Swing(glm::vec3 angularVelocity)
            {
                // A point on a turning body moves at the cross product of angular velocity and
                // arm. With the arm (0, -0.55, 0), a turn of -3 about x gives 1.65 m/s towards +z.
                // Setting only the spin would leave the joint to correct the mismatch. The arm
                // comes from the current poses, so this also works once the bob has swung.
                const glm::vec3 arm = m_world->GetPose(m_bob).Position - m_world->GetPose(m_anchor).Position;
                m_world->SetAngularVelocity(m_bob, angularVelocity);
                m_world->SetLinearVelocity(m_bob, glm::cross(angularVelocity, arm));
            }

            /// The pivot as seen from each body; they coincide while the joint holds.
            float PivotGap(const PhysicsPose& frameA, const PhysicsPose& frameB) const
            {
                const glm::vec3 a = TransformPoint(m_world->GetPose(m_anchor), frameA.Position);
                const glm::vec3 b = TransformPoint(m_world->GetPose(m_bob), frameB.Position);
                return glm::length(a - b);
            }

            BodyId m_anchor;
            BodyId m_bob;
        };

        // Limits in degrees. The start pose is at angle 0, so Lower must not be above 0 nor Upper
        // below it.
        struct HingeLimits
        {
            float Lower;
            float Upper;
        };

        // Found by GoogleTest through its name and namespace; it makes failures show the limits
        // instead of raw bytes.
        void PrintTo(const HingeLimits& l, std::ostream* out) { *out << "[" << l.Lower << ", " << l.Upper << "]"; }

        // Uses WithParamInterface because the fixture already derives from the test base class;
        // TestWithParam would bring in a second one.
        class PhysicsHingeLimitTest : public PhysicsJointSceneTest, public ::testing::WithParamInterface<HingeLimits>
        {
        };
    }

    TEST_P(PhysicsHingeLimitTest, HingeSwingsUpToItsLimitsAndNoFurther)
    {
        const HingeLimits limits = GetParam();
        HingeJointDesc desc;
        desc.BodyA = m_anchor;
        desc.BodyB = m_bob;
        // Both frames have the same rotation, so the hinge starts at 0, and their z axes lie along
        // x, the axis about which the test swings.
        desc.FrameA = PhysicsPose{{0.0f, 0.0f, 0.0f}, HingeAlongX()};
        desc.FrameB = PhysicsPose{{0.0f, 0.55f, 0.0f}, HingeAlongX()};
        desc.LowerLimit = limits.Lower;
        desc.UpperLimit = limits.Upper;
        const JointId hinge = m_world->CreateHingeJoint(desc);
        ASSERT_TRUE(hinge);
        // With no gravity the swing is not slowed on its way up, so it can reach even the 120
        // degree limit.
        m_world->SetGravity(glm::vec3(0.0f));

        // The pivot may give a little where the swing slams into a limit.
        float lowest = 0.0f;
        float highest = 0.0f;
        // Flung forward (its lower end towards +z), then backward: the swing stops at each limit.
        for (float turn : {-3.0f, 3.0f})
        {
            // The second pass starts from wherever the first one ended and overwrites both
            // velocities, so it crosses the whole range.
            Swing({turn, 0.0f, 0.0f});
            for (int i = 0; i < 60; ++i)
            {
                Steps(1);
                const float angle = m_world->GetHingeAngle(hinge);
                // Extremes are taken after every step, so a brief overshoot of a limit counts too.
                lowest = std::min(lowest, angle);
                highest = std::max(highest, angle);
                ASSERT_LT(PivotGap(desc.FrameA, desc.FrameB), 0.03f) << "step " << i;
            }
        }
        // The tolerance works both ways: stopping short of the limit fails as well as passing it.
        EXPECT_NEAR(highest, limits.Upper, 4.0f);
        EXPECT_NEAR(lowest, limits.Lower, 4.0f);
    }

    // No pair is symmetric, so limits with the wrong sign would show: -20 to 35 mirrored is -35 to
    // 20, which is 15 degrees off.
    INSTANTIATE_TEST_SUITE_P(PhysicsJoint, PhysicsHingeLimitTest,
        ::testing::Values(HingeLimits{-20.0f, 35.0f}, HingeLimits{-90.0f, 10.0f}, HingeLimits{-5.0f, 120.0f}));

    TEST_F(PhysicsJointSceneTest, ConeTwistHoldsThePivotAndTheCone)
    {
        ConeTwistJointDesc desc;
        desc.BodyA = m_anchor;
        desc.BodyB = m_bob;
        desc.FrameA = PhysicsPose{{0.0f, 0.0f, 0.0f}, TwistDown()};
        desc.FrameB = PhysicsPose{{0.0f, 0.55f, 0.0f}, TwistDown()};
        desc.SwingSpan1 = 30.0f;
        desc.SwingSpan2 = 30.0f;
        desc.TwistSpan = 10.0f;
        ASSERT_TRUE(m_world->CreateConeTwistJoint(desc));
        m_world->SetGravity(glm::vec3(0.0f));

        float widest = 0.0f;
        // Swings about x, about z and about a diagonal between them, since the two spans limit
        // separate directions and the cone must also hold in between.
        for (glm::vec3 turn : {glm::vec3(3.0f, 0.0f, 0.0f), glm::vec3(0.0f, 0.0f, -3.0f), glm::vec3(-2.0f, 0.0f, 2.0f)})
        {
            Swing(turn);
            for (int i = 0; i < 50; ++i)
            {
                Steps(1);
                ASSERT_LT(PivotGap(desc.FrameA, desc.FrameB), 0.03f) << "step " << i;
                // Angle between the capsule's axis and straight down.
                const glm::vec3 axis = m_world->GetPose(m_bob).Rotation * glm::vec3(0.0f, -1.0f, 0.0f);
                // For a unit axis, -axis.y is the cosine of its angle to straight down. Rounding
                // can take it just past 1, where acos gives NaN, and std::max would then silently
                // drop the sample; the clamp prevents that.
                widest = std::max(widest, glm::degrees(std::acos(std::clamp(-axis.y, -1.0f, 1.0f))));
            }
        }
        // The lower bound shows that the swings reached the limit. Without it, a bob that never
        // moved would pass.
        EXPECT_GT(widest, 25.0f);
        EXPECT_LT(widest, 34.0f);
    }

    TEST_F(PhysicsTest, JointedBodiesCollideOnlyWhenAllowed)
    {
        m_world->SetGravity(glm::vec3(0.0f));
        // Returns how far both boxes moved plus how much they turned. One minus the absolute dot
        // product with the identity is 0 for an unturned box; the absolute value is needed because
        // q and -q are the same rotation.
        auto driftAfterSteps = [&](bool disableCollision) {
            // Two boxes that overlap by 0.2 m, joined where they overlap.
            const BodyId a = AddBody({0.0f, 0.0f, 0.0f}, 1.0f, Box(glm::vec3(0.5f)));
            const BodyId b = AddBody({0.8f, 0.0f, 0.0f}, 1.0f, Box(glm::vec3(0.5f)));
            ConeTwistJointDesc desc;
            desc.BodyA = a;
            desc.BodyB = b;
            // Both positions give x = 0.4 in the world (0 + 0.4 and 0.8 - 0.4), so the joint
            // starts satisfied and causes no movement itself.
            desc.FrameA.Position = {0.4f, 0.0f, 0.0f};
            desc.FrameB.Position = {-0.4f, 0.0f, 0.0f};
            desc.DisableCollision = disableCollision;
            m_world->CreateConeTwistJoint(desc);
            Steps(5);
            // Contacts would push the boxes apart, which the joint only lets them do by turning.
            const float drift = glm::length(m_world->GetPose(a).Position) + 1.0f
                - std::abs(glm::dot(m_world->GetPose(a).Rotation, glm::identity<glm::quat>()))
                + glm::length(m_world->GetPose(b).Position - glm::vec3(0.8f, 0.0f, 0.0f)) + 1.0f
                - std::abs(glm::dot(m_world->GetPose(b).Rotation, glm::identity<glm::quat>()));
            // The boxes are removed so that the next call does not start with two more bodies in
            // the same place.
            m_world->DestroyBody(a);
            m_world->DestroyBody(b);
            return drift;
        };
        EXPECT_LT(driftAfterSteps(true), 1.0e-5f);
        EXPECT_GT(driftAfterSteps(false), 1.0e-3f);
    }

    TEST_F(PhysicsJointSceneTest, DestroyingABodyDestroysItsJoints)
    {
        HingeJointDesc desc;
        desc.BodyA = m_anchor;
        desc.BodyB = m_bob;
        desc.FrameB.Position = {0.0f, 0.55f, 0.0f};
        const JointId hinge = m_world->CreateHingeJoint(desc);
        ASSERT_TRUE(m_world->IsAlive(hinge));
        Steps(20);
        // Gravity is on here, so staying at this height shows that the joint carried the bob
        // before the anchor went.
        EXPECT_NEAR(m_world->GetPose(m_bob).Position.y, 9.45f, 0.01f);

        m_world->DestroyBody(m_anchor);
        // The joint's id dies with one of its bodies even though the other lives on; the fall
        // below confirms that nothing still holds the bob.
        EXPECT_FALSE(m_world->IsAlive(hinge));
        Steps(20);
        EXPECT_LT(m_world->GetPose(m_bob).Position.y, 9.0f);
    }

    TEST_F(PhysicsJointSceneTest, DisabledBodyTakesItsJointAlongAndBringsItBack)
    {
        ConeTwistJointDesc desc;
        desc.BodyA = m_anchor;
        desc.BodyB = m_bob;
        desc.FrameB.Position = {0.0f, 0.55f, 0.0f};
        ASSERT_TRUE(m_world->CreateConeTwistJoint(desc));
        m_world->SetBodyEnabled(m_bob, false);
        Steps(10);
        m_world->SetBodyEnabled(m_bob, true);
        // Pushed straight away from the pivot, the bob would leave at once if the joint had not
        // come back with it.
        m_world->SetLinearVelocity(m_bob, {0.0f, -5.0f, 0.0f});
        Steps(20);
        EXPECT_LT(PivotGap(desc.FrameA, desc.FrameB), 0.01f);
    }

    TEST_F(PhysicsJointSceneTest, JointNeedsTwoDifferentBodiesOneOfThemMoving)
    {
        // A second static body, so the second refusal comes from neither body being able to move
        // and not from both being the same.
        const BodyId wall = AddBody({5.0f, 0.0f, 0.0f}, 0.0f, Box(glm::vec3(1.0f)));
        HingeJointDesc desc;
        desc.BodyA = m_bob;
        desc.BodyB = m_bob;
        EXPECT_FALSE(m_world->CreateHingeJoint(desc));
        desc.BodyA = m_anchor;
        desc.BodyB = wall;
        EXPECT_FALSE(m_world->CreateHingeJoint(desc));
        // One warning for each refused joint.
        EXPECT_EQ(m_log.Count(LogLevel::Warning), 2);
    }
}
