/*
 * Checks the humanoid bone table, the poses computed from it and how an Animator applies them to a
 * rig of scene objects. The fixture builds one object per table entry and keeps them in table
 * order, so a bone's enum value is also its index. The shape tests then rearrange that hierarchy
 * before or after the first pose. They check that the next pose marks each affected transform
 * exactly once and that no cached world matrix is out of date.
 */
#include "engine/anim/AnimationTypes.h"
#include "engine/anim/Animator.h"
#include "engine/anim/HumanoidPoses.h"
#include "engine/anim/HumanoidRig.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <vector>

using engine::HumanoidRig;

TEST(HumanoidRig, NamesAreUniqueAndEveryParentComesBeforeItsChildren)
{
    std::set<std::string> names;
    for (int i = 0; i < HumanoidRig::BoneCount; ++i)
    {
        const auto& bone = HumanoidRig::c_Bones[static_cast<size_t>(i)];
        // The second member of insert's result is false when the name was already in the set.
        EXPECT_TRUE(names.insert(std::string(bone.Name)).second) << bone.Name;
        // The fixture builds the rig in one pass and looks up each parent by index, so a parent
        // must already have been created.
        EXPECT_LT(bone.Parent, i) << bone.Name;
        if (i > 0)
        {
            // Only the first bone may have a negative parent, which leaves the table with a single
            // root.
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
            // The skin stays inactive until the bones, states and transition are complete, so the
            // animator meets a finished rig when it first runs.
            m_skin->SetActive(false);
            std::vector<engine::Transform*> bones;
            for (const auto& info : HumanoidRig::c_Bones)
            {
                // A bone without a parent in the table hangs directly on the skin; any other finds
                // its parent among those already pushed.
                engine::Transform* parent = info.Parent < 0 ? &m_skin->GetTransform() : bones[static_cast<size_t>(info.Parent)];
                bones.push_back(&m_engine.GetScene().CreateGameObject(std::string(info.Name), parent)->GetTransform());
            }
            m_bones = bones;
            m_rest = engine::math::Euler(0.0f, 0.0f, 5.0f);
            // This is the one bone whose rest rotation isn't identity, so tests of the left leg
            // must include m_rest and those of the right leg need not.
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

        // Dereferences the slot, so it must not be asked for a bone that a reshape has destroyed
        // and set to null.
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
    // The swing is multiplied onto the right of the rest rotation, so it turns the leg in its own
    // rest frame. The right leg rests at identity, so there the swing alone is expected.
    EXPECT_NEAR(engine::math::Angle(left, m_rest * engine::math::Euler(30.0f, 0.0f, 0.0f)), 0.0f, 0.05f);
    EXPECT_NEAR(engine::math::Angle(right, engine::math::Euler(-30.0f, 0.0f, 0.0f)), 0.0f, 0.05f);
    // The left leg trails behind, the right one reaches ahead.
    const engine::Vector3 down(0.0f, -1.0f, 0.0f);
    // Turning (0, -1, 0) by 30 degrees about x gives z = -0.5, and the rest turn about z leaves
    // that as it is. The right leg, at -30 degrees, gives +0.5.
    EXPECT_LT((left * down).z, 0.0f);
    EXPECT_GT((right * down).z, 0.0f);
}

TEST_F(HumanoidPoseTest, IdleLeavesTheLegsAtRest)
{
    m_engine.RunFrames(10);
    EXPECT_TRUE(m_animator->IsInState("Idle"));
    // The rest turn of 5 degrees is far above the tolerance, so a pose that overwrote it with
    // identity would fail.
    EXPECT_NEAR(engine::math::Angle(Bone(HumanoidRig::UpperLegL).GetLocalRotation(), m_rest), 0.0f, 0.05f);
}

TEST(HumanoidPoses, BurningRunThrowsBothArmsUp)
{
    engine::HumanoidPose pose;
    // Calls the pose function directly, without engine or animator. The pose holds Euler angles
    // for each bone, which are turned into rotations below.
    engine::HumanoidPoses::BurningRun(0.1f, pose);
    const engine::Vector3 down(0.0f, -1.0f, 0.0f);
    const engine::Vector3 leftArm = engine::math::Euler(pose[HumanoidRig::UpperArmL]) * down;
    const engine::Vector3 rightArm = engine::math::Euler(pose[HumanoidRig::UpperArmR]) * down;
    // The arm is a unit vector that starts straight down, so y above 0.5 means it points more than
    // 30 degrees above the horizontal. The signs of x check that each arm stays on its own side.
    EXPECT_GT(leftArm.y, 0.5f);
    EXPECT_GT(rightArm.y, 0.5f);
    EXPECT_LT(leftArm.x, 0.0f);
    EXPECT_GT(rightArm.x, 0.0f);
}

namespace
{
    /// A change to the shape of the rig: `Before` runs before the animator's first pose binds the
    /// bones, `After` between that pose and the next.
    struct Reshape
    {
        // Becomes part of the test's name, so it must be unique in the table and hold only
        // letters, digits or underscores.
        const char* Name;
        void (*Before)(engine::Scene& scene, engine::Transform& skin, std::vector<engine::Transform*>& bones);
        void (*After)(engine::Scene& scene, engine::Transform& skin, std::vector<engine::Transform*>& bones);
    };

    // GoogleTest finds this by argument lookup and prints the name for a failing parameter, not
    // its raw bytes.
    void PrintTo(const Reshape& reshape, std::ostream* out) { *out << reshape.Name; }

    // Fills a hook that has nothing to do, so the test can call both without checking for null.
    void Unchanged(engine::Scene&, engine::Transform&, std::vector<engine::Transform*>&) {}

    engine::Transform& Bone(std::vector<engine::Transform*>& bones, HumanoidRig::Bone b)
    {
        return *bones[static_cast<size_t>(b)];
    }

    /// Puts an unbound object between `bone` and its parent.
    void InsertLink(engine::Scene& scene, std::vector<engine::Transform*>& bones, HumanoidRig::Bone bone, std::string name)
    {
        engine::Transform& b = Bone(bones, bone);
        // The link is created under the bone's present parent before the bone moves below it, so
        // the chain upwards stays whole. It never enters `bones`, yet it lies below a posed bone
        // there and must be marked along with it.
        engine::Transform& link = scene.CreateGameObject(std::move(name), b.GetParent())->GetTransform();
        link.SetLocalPosition({0.0f, -0.05f, 0.0f});
        b.SetParent(&link, false);
    }

    // Each entry breaks a different assumption about where bones lie: an extra object between two
    // bones, a bone outside its table parent, or a move or removal once the animator has bound the
    // rig.
    const Reshape c_Reshapes[] = {
        {"AsBuilt", Unchanged, Unchanged},
        {"TwistBetweenUpperArmAndChest",
            [](engine::Scene& scene, engine::Transform&, std::vector<engine::Transform*>& bones) {
                InsertLink(scene, bones, HumanoidRig::UpperArmL, "Twist.L");
            },
            Unchanged},
        {"LowerLegBuiltOnTheSkin",
            [](engine::Scene&, engine::Transform& skin, std::vector<engine::Transform*>& bones) {
                // The upper leg is no longer above the lower leg, so marking what lies below the
                // upper leg doesn't reach it any more.
                Bone(bones, HumanoidRig::LowerLegL).SetParent(&skin, true);
            },
            Unchanged},
        {"LowerLegMovedOntoTheSkinAfterBinding", Unchanged,
            [](engine::Scene&, engine::Transform& skin, std::vector<engine::Transform*>& bones) {
                // The same move, but after the first pose, so anything remembered then about which
                // bone lies below which no longer holds.
                Bone(bones, HumanoidRig::LowerLegL).SetParent(&skin, true);
            }},
        {"TwistAboveUpperLegMovedOntoTheSkinAfterBinding",
            [](engine::Scene& scene, engine::Transform&, std::vector<engine::Transform*>& bones) {
                InsertLink(scene, bones, HumanoidRig::UpperLegL, "Twist.L");
            },
            [](engine::Scene&, engine::Transform& skin, std::vector<engine::Transform*>& bones) {
                // Moves the link and not the bone, so the bone keeps its direct parent while the
                // chain above it changes. The link then hangs on the skin with no bone above it,
                // and its expected version change is 0.
                Bone(bones, HumanoidRig::UpperLegL).GetParent()->SetParent(&skin, true);
            }},
        {"LowerArmOnTheSkinMovedBackUnderTheUpperArmAfterBinding",
            [](engine::Scene&, engine::Transform& skin, std::vector<engine::Transform*>& bones) {
                Bone(bones, HumanoidRig::LowerArmR).SetParent(&skin, true);
            },
            [](engine::Scene&, engine::Transform&, std::vector<engine::Transform*>& bones) {
                // The opposite case: a bone that stood apart when bound is now below another bone.
                // It must still be marked once, not once for itself and again through the upper
                // arm.
                Bone(bones, HumanoidRig::LowerArmR).SetParent(&Bone(bones, HumanoidRig::UpperArmR), true);
            }},
        {"LowerLegOnTheSkinDestroyedAfterBinding",
            [](engine::Scene&, engine::Transform& skin, std::vector<engine::Transform*>& bones) {
                Bone(bones, HumanoidRig::LowerLegR).SetParent(&skin, true);
            },
            [](engine::Scene& scene, engine::Transform&, std::vector<engine::Transform*>& bones) {
                scene.DestroyImmediate(&Bone(bones, HumanoidRig::LowerLegR).GetGameObject());
                // The foot is destroyed together with the lower leg above it, so both slots are
                // cleared. The test measures only the left foot and hand, which this entry leaves
                // in place.
                bones[HumanoidRig::LowerLegR] = nullptr;
                bones[HumanoidRig::FootR] = nullptr;
            }},
    };

    class HumanoidPoseShapeTest : public HumanoidPoseTest, public ::testing::WithParamInterface<Reshape>
    {
    protected:
        HumanoidPoseShapeTest()
        {
            // Bones a hand apart, so that a turn of one carries the ones below it somewhere else.
            for (engine::Transform* bone : m_bones)
                bone->SetLocalPosition({0.02f, -0.25f, 0.03f});
        }

        // Gathers the transform itself and then everything below it, parents before children.
        static void Collect(engine::Transform& t, std::vector<engine::Transform*>& out)
        {
            out.push_back(&t);
            for (engine::Transform* c : t.Children())
                Collect(*c, out);
        }

        // The world matrix worked out afresh from the local values, whatever is cached.
        static engine::Matrix4 Fresh(const engine::Transform& t)
        {
            // Multiplies local matrices up to the root without reading LocalToWorld, so a stale
            // cache can't hide in the expected value.
            const engine::Matrix4 local = engine::math::Trs(t.GetLocalPosition(), t.GetLocalRotation(), t.GetLocalScale());
            return t.GetParent() ? Fresh(*t.GetParent()) * local : local;
        }

        bool UnderABone(const engine::Transform& t) const
        {
            // Starts at the transform itself, so a bone counts as being under a bone. The skin and
            // whatever hangs on it without a bone in between return false. Cleared slots never
            // match, because p isn't null inside the loop.
            for (const engine::Transform* p = &t; p; p = p->GetParent())
            {
                if (std::find(m_bones.begin(), m_bones.end(), p) != m_bones.end())
                    return true;
            }
            return false;
        }
    };
}

TEST_P(HumanoidPoseShapeTest, EveryPoseMarksEachBoneAndEverythingBelowItOnceAndLeavesNothingStale)
{
    engine::Scene& scene = m_engine.GetScene();
    engine::Transform& skin = m_skin->GetTransform();
    // Has to run before the first frame, since the first pose binds the bones in the shape they
    // have then.
    GetParam().Before(scene, skin, m_bones);
    m_animator->SetBool("isWalking", true);
    m_engine.RunFrames(1, 0.125f);
    ASSERT_TRUE(m_animator->IsInState("Walk"));
    GetParam().After(scene, skin, m_bones);

    std::vector<engine::Transform*> all;
    // Collected after the second reshape, so that destroyed objects aren't in the list and moved
    // ones are found in their new place.
    Collect(skin, all);
    std::vector<uint32_t> versions;
    for (engine::Transform* t : all)
    {
        // Brings the cached matrix up to date before the version is noted, so that whatever is
        // stale later was left so by the next pose.
        t->LocalToWorld();
        versions.push_back(t->Version());
    }
    const engine::Vector3 footAt = Bone(HumanoidRig::FootL).GetPosition();
    const engine::Vector3 handAt = Bone(HumanoidRig::HandL).GetPosition();

    // A quarter of the walk cycle further on the legs and the arms swing wider.
    m_engine.RunFrames(1, 0.125f);

    // Shows that the pose really moved the limbs; without this, matching matrices could simply
    // mean that nothing happened.
    EXPECT_GT(glm::length(Bone(HumanoidRig::FootL).GetPosition() - footAt), 1e-3f);
    EXPECT_GT(glm::length(Bone(HumanoidRig::HandL).GetPosition() - handAt), 1e-3f);
    for (size_t i = 0; i < all.size(); ++i)
    {
        const engine::Transform& t = *all[i];
        SCOPED_TRACE(t.GetGameObject().GetName());
        // A difference of 0 on a posed transform means its change went unmarked, and 2 means it
        // was marked twice. The skin and links outside the bones must stay at 0.
        EXPECT_EQ(t.Version() - versions[i], UnderABone(t) ? 1u : 0u);
        const engine::Matrix4 cached = t.LocalToWorld();
        const engine::Matrix4 fresh = Fresh(t);
        // glm matrices are indexed by column first, then row.
        for (int c = 0; c < 4; ++c)
        {
            for (int r = 0; r < 4; ++r)
                EXPECT_NEAR(cached[c][r], fresh[c][r], 1e-5f) << "column " << c << " row " << r;
        }
    }
}

// Names each test after its reshape, where GoogleTest would otherwise use the index in the table.
INSTANTIATE_TEST_SUITE_P(Reshapes, HumanoidPoseShapeTest, ::testing::ValuesIn(c_Reshapes),
                         [](const ::testing::TestParamInfo<Reshape>& info) { return std::string(info.param.Name); });
