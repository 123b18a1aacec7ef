#pragma once

#include "engine/anim/AnimationTypes.h"
#include "engine/anim/HumanoidRig.h"
#include "engine/anim/Animator.h"
#include "engine/assets/ContentLibrary.h"
#include "engine/log/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ragdoll/PuppetBehaviour.h"
#include "engine/ragdoll/RagdollPuppet.h"
#include "engine/ragdoll/RagdollTypes.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine::test
{
    /// Height of the standing hips above the feet in the shipped skin. [Units: m]
    inline constexpr float c_StandingHips = 0.95f;

    /// One copy of the shipped humanoid skin and the parts a test looks at.
    struct Skin
    {
        GameObject* Root = nullptr;
        RagdollPuppet* Puppet = nullptr;
        PuppetBehaviour* Behaviour = nullptr;
        Animator* Controller = nullptr;
        Transform* Character = nullptr;

        Rigidbody* Part(const char* bone) const { return Puppet->GetBody(bone); }
        /// Every body part, in rig order.
        std::vector<Rigidbody*> Parts() const
        {
            std::vector<Rigidbody*> parts;
            for (const HumanoidRig::BoneInfo& bone : HumanoidRig::c_Bones)
                if (Rigidbody* part = Puppet->GetBody(bone.Name))
                    parts.push_back(part);
            return parts;
        }
        Vector3 PartPosition(const char* bone) const { return Part(bone)->GetTransform().GetPosition(); }
        /// Angle of the torso's up axis from the world's. [Units: degrees]
        float TorsoTilt() const { return math::Angle(Part("Chest")->GetTransform().Up(), math::c_Up); }
    };

    /// A headless engine with the game's content (layers, materials, the skin prefab) and a ground
    /// slab whose top is at y = 0, stepped through real frames.
    class RagdollTest : public ::testing::Test
    {
    protected:
        RagdollTest() : m_content(SPELLSLING_CONTENT_DIR)
        {
            RegisterPhysicsTypes();
            RegisterRagdollTypes();
            RegisterAnimationTypes();
            RegisterRenderTypes();
            const PhysicsLayers::LoadResult loaded = LoadPhysicsLayers(SPELLSLING_CONTENT_DIR);
            EXPECT_TRUE(loaded.Ok) << loaded.Message;
            ContentLibrary::SetCurrent(&m_content);

            GameObject* ground = m_engine.GetScene().CreateGameObject("Ground");
            ground->GetTransform().SetPosition({0.0f, -0.5f, 0.0f});
            ground->SetLayer(LayerMask::NameToLayer("Ground"));
            ground->AddComponent<BoxCollider>()->SetSize({60.0f, 1.0f, 60.0f});
        }

        ~RagdollTest() override { ContentLibrary::SetCurrent(nullptr); }

        /// A copy of "skins/humanoid" standing at `position`, facing `yaw` degrees from +z.
        Skin Spawn(const Vector3& position = Vector3(0.0f), float yaw = 0.0f)
        {
            std::string error;
            GameObject* prefab = m_content.LoadPrefab("skins/humanoid", error);
            EXPECT_NE(prefab, nullptr) << error;
            Skin skin;
            if (!prefab)
                return skin;
            skin.Root = Instantiate(*prefab, position, math::Euler(0.0f, yaw, 0.0f));
            Transform& t = skin.Root->GetTransform();
            skin.Puppet = t.Find("RagdollRig")->GetGameObject().GetComponent<RagdollPuppet>();
            skin.Behaviour = t.Find("Behaviours/Puppet")->GetGameObject().GetComponent<PuppetBehaviour>();
            skin.Controller = skin.Root->GetComponentInChildren<Animator>();
            skin.Character = &skin.Controller->GetTransform();
            return skin;
        }

        /// Frames of exactly one fixed step each.
        void Step(int count = 1)
        {
            for (int i = 0; i < count; ++i)
                m_engine.Tick(0.02f);
        }

        /// Frames of 1/60 s for `seconds`.
        void Seconds(float seconds) { m_engine.RunFrames(static_cast<int>(seconds * 60.0f + 0.5f)); }

        LogCapture m_log;
        Engine m_engine;
        ContentLibrary m_content;
    };
}
