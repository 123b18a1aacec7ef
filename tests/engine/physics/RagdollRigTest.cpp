/*
 * Checks the humanoid ragdoll description and the bodies and joints built from it. Some tests
 * inspect the description alone: shapes, parent links, joint kinds, height and mass. Others create
 * the ragdoll in a world, step it and look at poses, joint angles and sleep. Bones and bodies
 * share one index, as do joint descriptions and created joints, and the tests lean on this to go
 * from a bone's name to its body.
 */
#include "PhysicsTest.h"

#include "engine/physics/RagdollBodies.h"
#include "engine/physics/RagdollRigDesc.h"

#include <algorithm>

namespace engine::test
{
    namespace
    {
        // Half the height along y depends on the shape; a capsule's Height already includes its
        // round ends. The bone's rotation is ignored, so the result holds for upright bones in the
        // rig's own pose and not for simulated ones.
        float Top(const RigBoneDesc& bone)
        {
            const float half = bone.Shape == ShapeType::Box ? bone.HalfExtents.y
                : bone.Shape == ShapeType::Sphere          ? bone.Radius
                                                           : 0.5f * bone.Height;
            return bone.Pose.Position.y + half;
        }

        // Mirrors the top through the centre: 2y - (y + half) = y - half. A centre at 0.9 with its
        // top at 1.0 gives 0.8.
        float Bottom(const RigBoneDesc& bone) { return 2.0f * bone.Pose.Position.y - Top(bone); }

        /// Largest distance between where the two bones of a joint see its pivot.
        float WidestJointGap(const PhysicsWorld& world, const RagdollRigDesc& rig, const RagdollBodies& ragdoll)
        {
            float widest = 0.0f;
            for (std::size_t j = 0; j < rig.Joints.size(); ++j)
            {
                const RigJointDesc& joint = rig.Joints[j];
                const int index = static_cast<int>(j);
                // The joint's pivot is stored once relative to each bone. Carrying both through
                // the bones' current poses gives the same world point while the joint holds, so
                // the distance between them is how far it has been pulled apart. Twist and bend
                // errors do not show here.
                const glm::vec3 a = TransformPoint(world.GetPose(ragdoll.Bodies[static_cast<std::size_t>(joint.Parent)]),
                    rig.JointFrameInBone(index, joint.Parent).Position);
                const glm::vec3 b = TransformPoint(world.GetPose(ragdoll.Bodies[static_cast<std::size_t>(joint.Child)]),
                    rig.JointFrameInBone(index, joint.Child).Position);
                widest = std::max(widest, glm::length(a - b));
            }
            return widest;
        }

        class RagdollRigScaleTest : public ::testing::TestWithParam<float>
        {
        };
    }

    TEST(RagdollRig, HumanoidRigHasElevenBodiesAndTenJointsOfTheRightKinds)
    {
        const RagdollRigDesc rig = BuildHumanoidRig();
        ASSERT_EQ(rig.Bones.size(), 11u);
        ASSERT_EQ(rig.Joints.size(), 10u);

        // FindBone returns -1 for an unknown name, and the cast would turn that into a huge index,
        // so the names used here must exist in the rig.
        EXPECT_EQ(rig.Bones[static_cast<std::size_t>(rig.FindBone("Hips"))].Shape, ShapeType::Box);
        EXPECT_EQ(rig.Bones[static_cast<std::size_t>(rig.FindBone("Chest"))].Shape, ShapeType::Box);
        EXPECT_EQ(rig.Bones[static_cast<std::size_t>(rig.FindBone("Head"))].Shape, ShapeType::Sphere);
        int capsules = 0;
        for (std::size_t i = 0; i < rig.Bones.size(); ++i)
        {
            capsules += rig.Bones[i].Shape == ShapeType::Capsule ? 1 : 0;
            // Parents come before their children, so one forward pass can rely on the parent being
            // known. For bone 0 it also means that the root's parent is negative.
            EXPECT_LT(rig.Bones[i].Parent, static_cast<int>(i)) << rig.Bones[i].Name;
        }
        EXPECT_EQ(capsules, 8);
        EXPECT_EQ(rig.FindBone("Tail"), -1);

        int cones = 0;
        for (const RigJointDesc& joint : rig.Joints)
        {
            cones += joint.Type == RigJointType::ConeTwist ? 1 : 0;
            // A joint must link a bone to its own parent, so the joints follow the same tree as
            // the bones: 11 bones, 10 links.
            EXPECT_EQ(rig.Bones[static_cast<std::size_t>(joint.Child)].Parent, joint.Parent) << joint.Name;
            const bool hinge = joint.Name.find("Elbow") != std::string::npos || joint.Name.find("Knee") != std::string::npos;
            EXPECT_EQ(joint.Type == RigJointType::Hinge, hinge) << joint.Name;
        }
        // The six cone joints and the four hinges, at two elbows and two knees, make up the ten.
        EXPECT_EQ(cones, 6);
    }

    TEST_P(RagdollRigScaleTest, RigStandsOnTheGroundAsTallAsAsked)
    {
        const float height = GetParam();
        const RagdollRigDesc rig = BuildHumanoidRig(height);
        float top = 0.0f;
        // Starts far above any bone, so the first one always replaces it.
        float bottom = 1.0e9f;
        float mass = 0.0f;
        for (const RigBoneDesc& bone : rig.Bones)
        {
            top = std::max(top, Top(bone));
            bottom = std::min(bottom, Bottom(bone));
            mass += bone.Mass;
        }
        EXPECT_NEAR(top, height, 0.02f * height);
        // The feet may not reach below y = 0, or a ragdoll placed on the ground would start inside
        // it; the gap under them must stay below 1% of the height.
        EXPECT_GE(bottom, 0.0f);
        EXPECT_LT(bottom, 0.01f * height);
        const float scale = height / 1.8f;
        // Mass grows with volume, the cube of the scale. At 0.9 m the scale is 0.5, so the
        // expected mass is 68.6 * 0.125 = 8.575.
        EXPECT_NEAR(mass, 68.6f * scale * scale * scale, 0.01f);
    }

    INSTANTIATE_TEST_SUITE_P(RagdollRig, RagdollRigScaleTest, ::testing::Values(1.8f, 0.9f, 2.4f));

    TEST_F(PhysicsTest, RagdollAtRestWithoutGravityHoldsStill)
    {
        // Joint frames agree with the bones and no two unjoined bones overlap: nothing moves.
        m_world->SetGravity(glm::vec3(0.0f));
        const RagdollRigDesc rig = BuildHumanoidRig();
        // A shifted and turned root exposes joint frames that are right only for a ragdoll at the
        // origin facing along an axis.
        const PhysicsPose root{{2.0f, 0.0f, -1.0f}, glm::angleAxis(glm::radians(45.0f), glm::vec3(0.0f, 1.0f, 0.0f))};
        const RagdollBodies ragdoll = CreateRagdollBodies(*m_world, rig, root, Layer("Ragdoll"));
        ASSERT_EQ(ragdoll.Bodies.size(), 11u);
        ASSERT_EQ(ragdoll.Joints.size(), 10u);
        for (std::size_t i = 0; i < ragdoll.Bodies.size(); ++i)
        {
            EXPECT_TRUE(ragdoll.Colliders[i]);
            EXPECT_EQ(m_world->GetLayer(ragdoll.Bodies[i]), Layer("Ragdoll"));
        }
        // Measured before any step, so this tests the frames as built, before the solver could
        // pull a mismatch together.
        EXPECT_LT(WidestJointGap(*m_world, rig, ragdoll), 1.0e-4f);

        // Any built-in strain or overlap would push the bones during these steps. Each may end at
        // most 1 mm from where the root and its rest pose place it.
        Steps(50);
        for (std::size_t i = 0; i < ragdoll.Bodies.size(); ++i)
            EXPECT_TRUE(Near(m_world->GetPose(ragdoll.Bodies[i]).Position,
                (root * rig.Bones[i].Pose).Position, 1.0e-3f))
                << rig.Bones[i].Name;
    }

    TEST_F(PhysicsTest, RagdollCollapsesOntoTheGroundAndFallsAsleepInOnePiece)
    {
        AddGround();
        const RagdollRigDesc rig = BuildHumanoidRig();
        const RagdollBodies ragdoll = CreateRagdollBodies(*m_world, rig, PhysicsPose{}, Layer("Ragdoll"));
        // A nudge so that it does not stay balanced on its feet.
        m_world->AddImpulse(ragdoll.Bodies[static_cast<std::size_t>(rig.FindBone("Chest"))], {0.0f, 0.0f, 20.0f});

        float widestGap = 0.0f;
        int steps = 0;
        // Runs until no body is awake or 1500 steps have passed. The gap is sampled after each
        // step because the joints are strained most during the fall, and a check at the end would
        // miss the peak.
        for (; steps < 1500 && m_world->AwakeBodyCount() > 0; ++steps)
        {
            Steps(1);
            widestGap = std::max(widestGap, WidestJointGap(*m_world, rig, ragdoll));
        }
        EXPECT_EQ(m_world->AwakeBodyCount(), 0) << "still awake after " << steps << " steps";
        EXPECT_LT(widestGap, 0.08f);
        const float headHeight = m_world->GetPose(ragdoll.Bodies[static_cast<std::size_t>(rig.FindBone("Head"))]).Position.y;
        // A ragdoll that went to sleep still standing would pass the sleep check, so the head must
        // also have come down.
        EXPECT_LT(headHeight, 0.5f);
        for (std::size_t i = 0; i < ragdoll.Bodies.size(); ++i)
            EXPECT_GT(m_world->GetPose(ragdoll.Bodies[i]).Position.y, 0.0f) << rig.Bones[i].Name;
    }

    TEST_F(PhysicsTest, PileOfRagdollsFallsAsleep)
    {
        // Ragdolls 1.5 m apart collapse onto each other; limbs end up resting on their joint
        // limits under load, which must not keep the pile jittering awake.
        AddGround();
        // One description serves all eight ragdolls. They stand in rows of three, from i % 3 and i
        // / 3: number 7 goes to x = 1.5, z = 3.0.
        const RagdollRigDesc rig = BuildHumanoidRig();
        for (int i = 0; i < 8; ++i)
            CreateRagdollBodies(*m_world, rig,
                PhysicsPose{{1.5f * static_cast<float>(i % 3), 0.0f, 1.5f * static_cast<float>(i / 3)},
                    glm::identity<glm::quat>()},
                Layer("Ragdoll"));
        int steps = 0;
        while (m_world->AwakeBodyCount() > 0 && steps < 1500)
        {
            Steps(1);
            ++steps;
        }
        EXPECT_EQ(m_world->AwakeBodyCount(), 0) << "still awake after 30 s";
    }

    TEST_F(PhysicsTest, ElbowsBendForwardAndKneesBackward)
    {
        m_world->SetGravity(glm::vec3(0.0f));
        const RagdollRigDesc rig = BuildHumanoidRig();
        // All bones start kinematic, and the lambda frees only the one it swings, so the forearm
        // or calf turns about a parent that does not move.
        const RagdollBodies ragdoll = CreateRagdollBodies(*m_world, rig, PhysicsPose{}, Layer("Ragdoll"), true);
        auto swing = [&](const char* boneName, const char* jointName, float push) {
            const auto bone = static_cast<std::size_t>(rig.FindBone(boneName));
            const auto joint = static_cast<std::size_t>(rig.FindJoint(jointName));
            m_world->SetKinematic(ragdoll.Bodies[bone], false);
            // Keeps the furthest angle in the direction of the push, not the final one, since the
            // bone may bounce back off its limit. Starting from 0, a forward push never returns a
            // negative value and a backward push never a positive one.
            float extreme = 0.0f;
            m_world->SetLinearVelocity(ragdoll.Bodies[bone], {0.0f, 0.0f, push});
            for (int i = 0; i < 50; ++i)
            {
                Steps(1);
                const float angle = m_world->GetHingeAngle(ragdoll.Joints[joint]);
                extreme = push > 0.0f ? std::max(extreme, angle) : std::min(extreme, angle);
            }
            return extreme;
        };
        // Forward is +z. An elbow folds forward to about 140 degrees and barely back; a knee the
        // other way round.
        EXPECT_GT(swing("LeftForearm", "LeftElbow", 4.0f), 120.0f);
        // The pose is not reset between calls, so this swing begins wherever the previous one left
        // the forearm. It has to come back from the bend and still stop within 6 degrees past
        // straight.
        EXPECT_GT(swing("LeftForearm", "LeftElbow", -4.0f), -6.0f);
        EXPECT_LT(swing("RightCalf", "RightKnee", -4.0f), -120.0f);
        EXPECT_LT(swing("RightCalf", "RightKnee", 4.0f), 6.0f);
    }
}
