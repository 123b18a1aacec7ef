#include "engine/anim/AnimationTypes.h"
#include "engine/anim/Animator.h"
#include "engine/anim/HumanoidPoses.h"
#include "engine/anim/HumanoidRig.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using engine::HumanoidRig;

TEST(HumanoidRig, NamesAreUniqueAndEveryParentComesBeforeItsChildren)
{
    std::set<std::string> names;
    for (int i = 0; i < HumanoidRig::BoneCount; ++i)
    {
        const auto& bone = HumanoidRig::c_Bones[static_cast<size_t>(i)];
        EXPECT_TRUE(names.insert(std::string(bone.Name)).second) << bone.Name;
        EXPECT_LT(bone.Parent, i) << bone.Name;
        if (i > 0)
        {
            EXPECT_GE(bone.Parent, 0) << bone.Name;
        }
    }
    EXPECT_EQ(HumanoidRig::Name(HumanoidRig::Head), "Head");
    EXPECT_EQ(HumanoidRig::Name(HumanoidRig::UpperArmL), "UpperArm.L");
}

namespace
{
    /// A rig built from the bone table under a skin object, with a non-identity rest rotation on
    /// the left upper leg so that poses must add to the rest pose rather than replace it.
    class HumanoidPoseTest : public ::testing::Test
    {
    protected:
        HumanoidPoseTest()
        {
            engine::RegisterAnimationTypes();
            m_skin = m_engine.GetScene().CreateGameObject("Skin");
            m_skin->SetActive(false);
            std::vector<engine::Transform*> bones;
            for (const auto& info : HumanoidRig::c_Bones)
            {
                engine::Transform* parent = info.Parent < 0 ? &m_skin->GetTransform() : bones[static_cast<size_t>(info.Parent)];
                bones.push_back(&m_engine.GetScene().CreateGameObject(std::string(info.Name), parent)->GetTransform());
            }
            m_bones = bones;
            m_rest = engine::math::Euler(0.0f, 0.0f, 5.0f);
            Bone(HumanoidRig::UpperLegL).SetLocalRotation(m_rest);
            m_animator = m_skin->AddComponent<engine::Animator>();
            m_animator->AddParameter("isWalking");
            m_animator->AddParameter("isBurning");
            engine::AnimatorState idle;
            idle.Name = "Idle";
            idle.Clip = "humanoid-idle";
            engine::AnimatorState walk;
            walk.Name = "Walk";
            walk.Clip = "humanoid-walk";
            m_animator->AddState(idle);
            m_animator->AddState(walk);
            m_animator->AddTransition({"Idle", "Walk", {{"isWalking", true}}});
            m_skin->SetActive(true);
        }

        engine::Transform& Bone(HumanoidRig::Bone b) { return *m_bones[static_cast<size_t>(b)]; }

        engine::Engine m_engine;
        engine::GameObject* m_skin = nullptr;
        std::vector<engine::Transform*> m_bones;
        engine::Quaternion m_rest;
        engine::Animator* m_animator = nullptr;
    };
}

TEST_F(HumanoidPoseTest, WalkSwingsTheLegsOppositeWaysOnTopOfTheRestPose)
{
    m_animator->SetBool("isWalking", true);
    // A quarter of the 1 s walk cycle: the legs at their widest.
    m_engine.RunFrames(2, 0.125f);
    ASSERT_TRUE(m_animator->IsInState("Walk"));
    const engine::Quaternion left = Bone(HumanoidRig::UpperLegL).GetLocalRotation();
    const engine::Quaternion right = Bone(HumanoidRig::UpperLegR).GetLocalRotation();
    EXPECT_NEAR(engine::math::Angle(left, m_rest * engine::math::Euler(30.0f, 0.0f, 0.0f)), 0.0f, 0.05f);
    EXPECT_NEAR(engine::math::Angle(right, engine::math::Euler(-30.0f, 0.0f, 0.0f)), 0.0f, 0.05f);
    // The left leg trails behind, the right one reaches ahead.
    const engine::Vector3 down(0.0f, -1.0f, 0.0f);
    EXPECT_LT((left * down).z, 0.0f);
    EXPECT_GT((right * down).z, 0.0f);
}

TEST_F(HumanoidPoseTest, IdleLeavesTheLegsAtRest)
{
    m_engine.RunFrames(10);
    EXPECT_TRUE(m_animator->IsInState("Idle"));
    EXPECT_NEAR(engine::math::Angle(Bone(HumanoidRig::UpperLegL).GetLocalRotation(), m_rest), 0.0f, 0.05f);
}

TEST(HumanoidPoses, BurningRunThrowsBothArmsUp)
{
    engine::HumanoidPose pose;
    engine::HumanoidPoses::BurningRun(0.1f, pose);
    const engine::Vector3 down(0.0f, -1.0f, 0.0f);
    const engine::Vector3 leftArm = engine::math::Euler(pose[HumanoidRig::UpperArmL]) * down;
    const engine::Vector3 rightArm = engine::math::Euler(pose[HumanoidRig::UpperArmR]) * down;
    EXPECT_GT(leftArm.y, 0.5f);
    EXPECT_GT(rightArm.y, 0.5f);
    EXPECT_LT(leftArm.x, 0.0f);
    EXPECT_GT(rightArm.x, 0.0f);
}
