#pragma once

// Shared set-up of the projectile, obstacle and player tests: the framework core's fixture
// (headless engine, the real content folder, in-memory store, log capture) with the physics
// layers, every type the game registers, the state manager in "game", the pool with the game's
// projectile templates and the headshot text, the particle registry, the haptics manager over a
// recording device, and a ground slab on "Ground" whose top is at y = 0. Frames are stepped
// through the real engine loop.

#include "core/Pool.h"
#include "core/StateManager.h"
#include "core/support/CoreTestSupport.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimationTypes.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/haptics/Haptics.h"
#include "engine/haptics/RecordingHapticBackend.h"
#include "engine/math/Math.h"
#include "engine/nav/NavTypes.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/PhysicsLayers.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ragdoll/RagdollPuppet.h"
#include "engine/ragdoll/RagdollTypes.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "engine/ui/CanvasTypes.h"
#include "fx/FxTypes.h"
#include "fx/HeadshotText.h"
#include "gameplay/Bullet.h"
#include "gameplay/Enemy.h"
#include "gameplay/GameplayTypes.h"
#include "gameplay/Zone.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace gameplaytest
{
    using coretest::SetFields;

    /// The pool ids of the five projectile templates.
    inline const std::vector<std::string> c_ProjectileIds{"bullet-leviosa", "bullet-petrificus", "bullet-glacius",
                                                          "bullet-incendio", "bullet"};

    class BulletWorld : public coretest::CoreTest
    {
    protected:
        BulletWorld()
        {
            engine::RegisterPhysicsTypes();
            engine::RegisterNavTypes();
            engine::RegisterRagdollTypes();
            engine::RegisterAnimationTypes();
            engine::RegisterRenderTypes();
            engine::RegisterCanvasTypes();
            RegisterFxTypes();
            RegisterGameplayTypes();
            const engine::PhysicsLayers::LoadResult loaded = engine::LoadPhysicsLayers(SPELLSLING_CONTENT_DIR);
            EXPECT_TRUE(loaded.Ok) << loaded.Message;
            m_haptics = &engine::Haptics::UseRecordingBackend(true);

            m_states = GetScene().CreateGameObject("StateManager")->AddComponent<Vexa::Core::StateManager>();
            m_states->ChangeState("game");
            engine::GameObject* poolObject = GetScene().CreateGameObject("Pool");
            poolObject->SetActive(false);
            m_pool = poolObject->AddComponent<Vexa::Tools::Pool::Pool>();
            std::string items = R"({"m_pooledItems": [{"m_prefab": {"prefab": "fx/headshot-text"}, "m_amount": 2})";
            for (const std::string& id : c_ProjectileIds)
                items += R"(, {"m_prefab": {"prefab": "bullets/)" + id + R"("}, "m_amount": 1})";
            items += "]}";
            EXPECT_EQ(SetFields(*m_pool, items, m_library.get()), "");
            poolObject->SetActive(true);
            Spawn("fx/particle-registry");
            Spawn("fx/haptic-manager");

            m_ground = GetScene().CreateGameObject("Ground");
            m_ground->SetLayer(Layer("Ground"));
            m_ground->GetTransform().SetPosition({0.0f, -0.5f, 0.0f});
            m_ground->AddComponent<engine::BoxCollider>()->SetSize({80.0f, 1.0f, 80.0f});
            // Enemies die in "game" when they stand on no ground of their own zone.
            m_zone = m_ground->AddComponent<Zone>();
        }

        ~BulletWorld() override
        {
            engine::Haptics::Reset();
            engine::Time::SetTimeScale(1.0f);
            engine::PhysicsLayers::SetCurrent(engine::PhysicsLayers());
        }

        static int Layer(const char* name) { return engine::LayerMask::NameToLayer(name); }

        /// A copy of a content prefab in the scene.
        engine::GameObject* Spawn(const std::string& prefab, const engine::Vector3& position = engine::Vector3(0.0f))
        {
            std::string error;
            engine::GameObject* tpl = m_library->LoadPrefab(prefab, error);
            EXPECT_NE(tpl, nullptr) << error;
            if (!tpl)
                return nullptr;
            return engine::Instantiate(*tpl, position, engine::math::Identity());
        }

        std::shared_ptr<engine::Material> MaterialAsset(const std::string& name)
        {
            std::string error;
            auto material = std::dynamic_pointer_cast<engine::Material>(m_library->LoadAsset(name, error));
            EXPECT_NE(material, nullptr) << error;
            return material;
        }

        /// A projectile of `poolId` from the pool, at rest at `position`, as the player holds one.
        Bullet* Projectile(const std::string& poolId, const engine::Vector3& position)
        {
            auto* bullet = dynamic_cast<Bullet*>(m_pool->GetObject(poolId));
            EXPECT_NE(bullet, nullptr) << poolId;
            if (!bullet)
                return nullptr;
            bullet->GetTransform().SetPosition(position);
            bullet->Disable();
            return bullet;
        }

        /// True once the projectile is back in the pool: inactive, below the pool's object.
        bool InPool(const Bullet& bullet) const
        {
            return !bullet.GetGameObject().ActiveSelf() && bullet.GetTransform().GetParent() == &m_pool->GetTransform();
        }

        /// An ordinary enemy dressed in the humanoid skin, standing at `position` facing -z
        /// (towards a projectile thrown from the origin), with `health` points.
        Enemy* MakeEnemy(const engine::Vector3& position, int health)
        {
            engine::GameObject* go = GetScene().CreateGameObject("Enemy");
            go->SetActive(false);
            GetScene().CreateGameObject("Mesh", &go->GetTransform());
            go->GetTransform().SetPositionAndRotation(position, engine::math::Euler(0.0f, 180.0f, 0.0f));
            Enemy* enemy = go->AddComponent<Enemy>();
            const std::string fields = R"({"m_skins": [{"prefab": "skins/humanoid"}], "m_groundLayer": ["Ground"],
                "m_health": {"min": )" + std::to_string(health) + R"(, "max": )" + std::to_string(health + 1) + R"(},
                "m_getUpDelay": {"min": 30, "max": 30},
                "m_deadMaterial": {"asset": "materials/dead"}, "m_petrifyMaterial": {"asset": "materials/petrify"},
                "m_freezeMaterial": {"asset": "materials/freeze"}, "m_burnMaterial": {"asset": "materials/burn"},
                "m_hitMaterial": {"asset": "materials/hit"}})";
            EXPECT_EQ(SetFields(*enemy, fields, m_library.get()), "");
            go->SetActive(true);
            enemy->Setup(m_zone);
            return enemy;
        }

        /// A body part of a dressed enemy by its name ("Chest", "Head").
        static engine::Rigidbody* Part(const Enemy& enemy, const char* name)
        {
            return enemy.Puppet() ? enemy.Puppet()->GetBody(name) : nullptr;
        }

        /// Floating texts showing now.
        int ShownTexts() { return static_cast<int>(GetScene().FindObjectsOfType<HeadshotText>().size()); }
        /// Particle effects of `id` showing, wherever they are in the scene (copies the registry
        /// keeps aside for later, inactive, do not count).
        int Effects(const std::string& id)
        {
            int count = 0;
            for (const engine::GameObject* root : GetScene().Roots())
                count += CountNamed(root->GetTransform(), id);
            return count;
        }

        /// One frame of exactly one physics step.
        void Step(int count = 1)
        {
            for (int i = 0; i < count; ++i)
                m_engine.Tick(0.02f);
        }
        /// Steps until `bullet` has struck or ended, at most `maxSteps`; the steps it took or -1.
        int StepUntilDone(const Bullet& bullet, int maxSteps = 200)
        {
            for (int i = 1; i <= maxSteps; ++i)
            {
                Step();
                if (!bullet.IsFired())
                    return i;
            }
            return -1;
        }

        engine::RecordingHapticBackend* m_haptics = nullptr;
        Vexa::Core::StateManager* m_states = nullptr;
        Vexa::Tools::Pool::Pool* m_pool = nullptr;
        engine::GameObject* m_ground = nullptr;
        Zone* m_zone = nullptr;

    private:
        static int CountNamed(const engine::Transform& t, const std::string& prefix)
        {
            if (!t.GetGameObject().ActiveInHierarchy())
                return 0;
            int count = t.GetGameObject().GetName().rfind(prefix, 0) == 0 && !t.GetGameObject().IsDestroyQueued() ? 1 : 0;
            for (const engine::Transform* child : t.Children())
                count += CountNamed(*child, prefix);
            return count;
        }
    };
}
