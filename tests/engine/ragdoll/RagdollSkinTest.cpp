/*
 * Checks how the spawned humanoid skin is put together, before any frame has run. One test walks
 * the physics side (puppet, colliders, joints) and then the visible side (renderer, animator
 * parameters, bone names). The other compares each part's pose with the pose its muscle aims for.
 * Pointers are asserted before they are used, so a broken prefab ends the test with a message
 * instead of a crash.
 */
#include "RagdollTest.h"

#include "engine/anim/HumanoidRig.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/render/SkinnedMeshRenderer.h"

#include <algorithm>
#include <functional>

namespace engine::test
{
    TEST_F(RagdollTest, SkinHasElevenPartsOnTheRagdollLayerAndOneHead)
    {
        Skin skin = Spawn();
        ASSERT_NE(skin.Puppet, nullptr) << "\"RagdollRig\" carries the puppet";
        ASSERT_NE(skin.Behaviour, nullptr) << "\"Behaviours/Puppet\" carries the puppet behaviour";
        EXPECT_EQ(skin.Behaviour->GetPuppet(), skin.Puppet);
        EXPECT_EQ(skin.Puppet->MuscleCount(), 11);
        EXPECT_EQ(skin.Puppet->GetTargetRoot(), skin.Character);

        // Layer names resolve only once the layers are loaded, which the fixture's constructor
        // does.
        const int ragdoll = LayerMask::NameToLayer("Ragdoll");
        int heads = 0;
        const std::vector<Collider*> colliders = skin.Puppet->GetComponentsInChildren<Collider>();
        EXPECT_EQ(colliders.size(), 11u);
        for (Collider* collider : colliders)
        {
            EXPECT_EQ(collider->GetGameObject().GetLayer(), ragdoll) << collider->GetGameObject().GetName();
            EXPECT_NE(collider->GetAttachedRigidbody(), nullptr);
            if (collider->GetGameObject().GetName().find("Head") != std::string::npos)
            {
                ++heads;
                // The lowest point of the bounds is tested, so the whole head collider has to lie
                // above 1.5 m.
                EXPECT_GT(collider->GetBounds().min.y, 1.5f) << "the head part is the top of the body";
            }
        }
        EXPECT_EQ(heads, 1);
        // Eleven parts linked as a tree need ten joints, one for each part but the root.
        EXPECT_EQ(skin.Puppet->GetComponentsInChildren<Joint>().size(), 10u);

        Transform* hips = skin.Puppet->GetTransform().Find("Hips");
        ASSERT_NE(hips, nullptr) << "\"Hips\" is a child of the puppet's object";
        EXPECT_EQ(skin.Puppet->GetBody("Hips"), hips->GetGameObject().GetComponent<Rigidbody>());

        // What the enemy dresses with: the first renderer at or below the animator's object, the
        // one that draws the whole body, every part on a bone of the character.
        auto* body = dynamic_cast<SkinnedMeshRenderer*>(skin.Character->GetGameObject().GetComponentInChildren<Renderer>());
        ASSERT_NE(body, nullptr);
        EXPECT_NE(body->GetMaterial(), nullptr);
        EXPECT_EQ(body->PartCount(), 15);
        for (int i = 0; i < body->PartCount(); ++i)
        {
            ASSERT_NE(body->PartBone(i), nullptr) << body->GetParts()[static_cast<size_t>(i)].Bone;
            EXPECT_TRUE(body->PartBone(i)->IsChildOf(*skin.Character));
        }
        for (const char* parameter : {"isWalking", "isBurning"})
            EXPECT_TRUE(skin.Controller->HasParameter(parameter)) << parameter;
        // Every bone of the animator's rig is there to be animated.
        std::vector<std::string> names;
        // A std::function, because the lambda has to call itself by name to go down the hierarchy.
        std::function<void(const Transform&)> gather = [&](const Transform& t) {
            names.push_back(t.GetGameObject().GetName());
            for (const Transform* child : t.Children())
                gather(*child);
        };
        gather(*skin.Character);
        // A count of 0 is a missing bone and 2 a duplicate that makes a lookup by name ambiguous,
        // so exactly one is required.
        for (const HumanoidRig::BoneInfo& bone : HumanoidRig::c_Bones)
            EXPECT_EQ(std::count(names.begin(), names.end(), std::string(bone.Name)), 1) << bone.Name;
    }

    TEST_F(RagdollTest, PartsStartInTheRestPoseOfTheAnimatedBones)
    {
        // Spawned away from the origin and turned a quarter circle, so that mixing up local and
        // world space shows; at the origin with no turn the two could agree.
        Skin skin = Spawn({3.0f, 0.0f, -2.0f}, 90.0f);
        for (const HumanoidRig::BoneInfo& bone : HumanoidRig::c_Bones)
        {
            PhysicsPose goal;
            // Bones of the rig that have no target pose are passed over.
            if (!skin.Puppet->GetTargetPose(bone.Name, goal))
                continue;
            const Transform& part = skin.Part(std::string(bone.Name).c_str())->GetTransform();
            EXPECT_LT(glm::length(goal.Position - part.GetPosition()), 1e-4f) << bone.Name;
            EXPECT_GT(std::abs(glm::dot(goal.Rotation, part.GetRotation())), 1.0f - 1e-6f) << bone.Name;
        }
    }
}
