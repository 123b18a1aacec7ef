#pragma once

// The enemy's tests, on the gameplay fixture (headless engine over the game's content, every type
// registered, a state manager) with the particle registry, a bare player, and a level of flat zones
// assembled by the real level manager from a level asset made in code, so that the zones, their
// enemies, the navigation mesh and the current zone are those of the game. Frames are real engine
// frames of 1/60 s.

#include "engine/nav/NavMeshLink.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/LayerMask.h"
#include "engine/ragdoll/RagdollPuppet.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "engine/timescale/TimeScaleService.h"
#include "gameplay/Enemy.h"
#include "gameplay/Level.h"
#include "gameplay/LevelManager.h"
#include "gameplay/Player.h"
#include "gameplay/Zone.h"
#include "support/GameplayTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace enemytest
{
    /// How the test level is laid out.
    struct LevelSettings
    {
        /// Exact starting health of every enemy (the boss's too).
        int Health = 2;
        int ZoneCount = 2;
        /// The last zone's first enemy is the boss.
        bool WithBoss = false;
        /// Sideways shift of everything inside a zone. [Units: m]
        float ZoneX = 0.0f;
        /// Exact extra lying time after a hit, on top of the skin's own 1 s. [Units: s]
        float GetUpDelay = 1.0f;
    };

    /// Zones are flat 10 x 20 m slabs on "Ground" (top at y = 0, from z = 0 to 20 in the zone's
    /// frame), 30 m apart along z; the player stands on the first zone's shoot point at z = 1 and
    /// each zone has two enemy spawn points at x = -2.5 and +2.5, z = 14, both always used.
    class EnemyTest : public gameplaytest::GameplayTest
    {
    protected:
        static constexpr float c_ZoneStep = 30.0f;
        static constexpr float c_SpawnX = 2.5f;
        static constexpr float c_SpawnZ = 14.0f;

        EnemyTest()
        {
            engine::Instantiate(*Prefab("fx/particle-registry"));
            m_player = Scene().CreateGameObject("Player")->AddComponent<Player>();
            Enemy::OnEnemyDeath.Clear();
        }
        ~EnemyTest() override { Enemy::OnEnemyDeath.Clear(); }

        /// A content enemy template with its health and get-up delay pinned.
        Enemy* ContentEnemy(const std::string& name, const LevelSettings& settings)
        {
            Enemy* enemy = Prefab(name)->GetComponent<Enemy>();
            const std::string h = std::to_string(settings.Health);
            const std::string d = std::to_string(settings.GetUpDelay);
            const std::string error = SetFields(
                *enemy, "{\"m_health\": {\"min\": " + h + ", \"max\": " + h + "}, \"m_getUpDelay\": {\"min\": " + d +
                            ", \"max\": " + d + "}}");
            EXPECT_EQ(error, "");
            return enemy;
        }

        /// A zone template in the template store, as described above.
        Zone* FlatZoneTemplate(float x)
        {
            engine::Scene& store = m_engine.GetTemplates();
            engine::GameObject* root = store.CreateGameObject("TestZone");
            engine::Transform* parent = &root->GetTransform();
            auto child = [&](const char* name, engine::Transform* under, const engine::Vector3& position) {
                engine::GameObject* go = store.CreateGameObject(name, under);
                go->GetTransform().SetLocalPosition(position);
                return &go->GetTransform();
            };
            engine::Transform* mesh = child("Mesh", parent, {x, -0.25f, 10.0f});
            mesh->GetGameObject().SetLayer(engine::LayerMask::NameToLayer("Ground"));
            mesh->GetGameObject().AddComponent<engine::BoxCollider>()->SetSize({10.0f, 0.5f, 20.0f});
            child("ShootPoint", parent, {x, 0.0f, 1.0f});
            child("EndPoint", parent, {x, 0.0f, 19.0f});
            engine::Transform* spawners = child("Spawners", parent, engine::Vector3(0.0f));
            engine::Transform* enemies = child("Enemies", spawners, engine::Vector3(0.0f));
            child("Left", enemies, {x - c_SpawnX, 0.0f, c_SpawnZ});
            child("Right", enemies, {x + c_SpawnX, 0.0f, c_SpawnZ});
            child("Obstacles", spawners, engine::Vector3(0.0f));
            return root->AddComponent<Zone>();
        }

        /// Assembles the level through the level manager and puts the player on the first shoot point.
        void BuildLevel(const LevelSettings& settings = {})
        {
            auto level = std::make_shared<Level>();
            level->ZonePrefabs = {FlatZoneTemplate(settings.ZoneX)};
            level->ZoneCount = {settings.ZoneCount, settings.ZoneCount};
            level->ZoneOffset = {0.0f, 0.0f, c_ZoneStep};
            level->Enemies = {ContentEnemy("enemies/grunt", settings)};
            if (settings.WithBoss)
                level->Boss = ContentEnemy("enemies/boss", settings);
            level->MinimumEnemiesPerZone = 2;
            level->LinkPrefab = Prefab("level/link")->GetComponent<engine::NavMeshLink>();
            m_levelManager = AddLevelManager({level});
            m_levelManager->SetupLevel();
            ASSERT_EQ(m_levelManager->Zones().size(), static_cast<size_t>(settings.ZoneCount));
            m_player->GetTransform().SetPosition(m_levelManager->Zones()[0]->ShootPoint()->GetPosition());
            // The agents come 0.1 s after placement.
            Frames(8);
        }

        /// The level in play: built, in "game", the first zone's enemies walking for half a second.
        void StartPlaying(const LevelSettings& settings = {})
        {
            BuildLevel(settings);
            SetState("game");
            m_levelManager->StartZone();
            GameSeconds(0.5);
        }

        /// Enemy `index` (placement order) of zone `zone`.
        Enemy& EnemyOf(int zone, int index)
        {
            return *m_levelManager->Zones()[static_cast<size_t>(zone)]->Enemies()[static_cast<size_t>(index)].Get();
        }
        /// The enemy placed on the spawn point at `side` (-1 left, +1 right) of zone `zone`.
        Enemy& EnemyOnSide(int zone, int side)
        {
            for (const engine::Ref<Enemy>& enemy : m_levelManager->Zones()[static_cast<size_t>(zone)]->Enemies())
            {
                if ((enemy->GetTransform().GetPosition().x - ZoneCentreX(zone)) * static_cast<float>(side) > 0.0f)
                    return *enemy.Get();
            }
            ADD_FAILURE() << "no enemy on that side";
            return EnemyOf(zone, 0);
        }
        float ZoneCentreX(int zone) { return m_levelManager->Zones()[static_cast<size_t>(zone)]->ShootPoint()->GetPosition().x; }

        static engine::Rigidbody* Part(Enemy& enemy, const char* bone) { return enemy.Puppet()->GetBody(bone); }
        static engine::Renderer* Body(Enemy& enemy)
        {
            return enemy.Puppet()->GetTargetRoot()->GetGameObject().GetComponentInChildren<engine::Renderer>();
        }
        static const engine::Material* MaterialOf(Enemy& enemy) { return Body(enemy)->GetMaterial().get(); }
        std::shared_ptr<engine::Material> Material(const std::string& name)
        {
            std::string error;
            auto material = std::dynamic_pointer_cast<engine::Material>(m_content.LoadAsset("materials/" + name, error));
            EXPECT_NE(material, nullptr) << error;
            return material;
        }

        void SetState(const char* state) { m_states->ChangeState(state); }

        /// Runs frames until `seconds` of game time have passed (the slow motion stretches them).
        void GameSeconds(double seconds)
        {
            const double end = engine::Time::GameTime() + seconds;
            for (int guard = 0; engine::Time::GameTime() < end - 1e-6 && guard < 100000; ++guard)
                m_engine.Tick(1.0f / 60.0f);
        }

        engine::TimeScaleService& SlowMotion() { return m_engine.GetSystem<engine::TimeScaleService>(); }

        Player* m_player = nullptr;
        LevelManager* m_levelManager = nullptr;
    };

    /// The fixture of a table of cases.
    template <class Case>
    class EnemyCaseTest : public EnemyTest, public ::testing::WithParamInterface<Case>
    {
    };

    /// Test names from the cases' own `Name`.
    template <class Case>
    std::string CaseName(const ::testing::TestParamInfo<Case>& info)
    {
        return info.param.Name;
    }
}
