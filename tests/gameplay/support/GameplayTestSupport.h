#pragma once

// Shared set-up of the gameplay tests: a headless engine over the game's content folder (layers,
// zone, link and decor templates, the humanoid skin, skies), an in-memory preference store made
// current, a log capture, every engine and game type registered, and the state and save managers.
// Enemy, obstacle and player templates are built from JSON in the test itself, with fixed health,
// so that a test decides how many hits an enemy takes; level assets are built in code and handed
// to the level manager by name through a resolver.

#include "app/GameTypes.h"
#include "core/SaveManager.h"
#include "core/support/CoreTestSupport.h"
#include "core/StateManager.h"
#include "engine/assets/ContentLibrary.h"
#include "engine/log/Log.h"
#include "engine/math/Random.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshLink.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/SkyMaterial.h"
#include "engine/scene/ContentValue.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Reflection.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "gameplay/Enemy.h"
#include "gameplay/Level.h"
#include "gameplay/LevelManager.h"
#include "gameplay/Obstacle.h"
#include "gameplay/Player.h"
#include "gameplay/Zone.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gameplaytest
{
    constexpr float c_Frame = 1.0f / 60.0f;

    /// Assets made in code, served by name ("test/level0"); everything else comes from the content
    /// folder as usual.
    class CodeAssetResolver final : public engine::ContentResolver
    {
    public:
        explicit CodeAssetResolver(engine::ContentLibrary& content) : m_content(content) {}

        void Add(const std::string& name, std::shared_ptr<engine::Asset> asset) { m_assets[name] = std::move(asset); }
        /// A template built in the test, named as a prefab so that other templates can refer to it.
        void AddPrefab(const std::string& name, engine::GameObject* prefab) { m_prefabs[name] = prefab; }

        engine::GameObject* LoadPrefab(const std::string& name, std::string& error) override
        {
            if (auto it = m_prefabs.find(name); it != m_prefabs.end())
                return it->second;
            return m_content.LoadPrefab(name, error);
        }
        std::shared_ptr<engine::Asset> LoadAsset(const std::string& name, std::string& error) override
        {
            if (auto it = m_assets.find(name); it != m_assets.end())
                return it->second;
            return m_content.LoadAsset(name, error);
        }

    private:
        engine::ContentLibrary& m_content;
        std::map<std::string, std::shared_ptr<engine::Asset>> m_assets;
        std::map<std::string, engine::GameObject*> m_prefabs;
    };

    class GameplayTest : public ::testing::Test
    {
    protected:
        GameplayTest() : m_store(engine::PreferenceStore::OpenInMemory()), m_content(SPELLSLING_CONTENT_DIR), m_resolver(m_content)
        {
            spellsling::RegisterGameTypes();
            std::string layersError;
            EXPECT_TRUE(spellsling::ConfigureContent(m_content, layersError)) << layersError;
            engine::ContentLibrary::SetCurrent(&m_content);
            engine::Prefs::SetStore(&m_store);
            // The store carries this build's save version, so the save manager keeps what a test stores.
            m_store.SetString("v", "1.0");
            engine::Random::InitState(20261222);
            m_states = Scene().CreateGameObject("StateManager")->AddComponent<Vexa::Core::StateManager>();
            m_save = Scene().CreateGameObject("SaveManager")->AddComponent<Vexa::Core::SaveManager>();
            m_states->OnStateChanged.Subscribe([this](const std::string& id) { m_stateChanges.push_back(id); });
        }
        ~GameplayTest() override
        {
            engine::Prefs::SetStore(nullptr);
            engine::ContentLibrary::SetCurrent(nullptr);
            engine::Time::SetTimeScale(1.0f);
        }

        engine::Scene& Scene() { return m_engine.GetScene(); }

        /// A template built from a content node, as a prefab file would be.
        engine::GameObject* Template(std::string_view json)
        {
            engine::ContentValue node;
            std::string error;
            EXPECT_TRUE(engine::ContentValue::Parse(json, "test.json", node, error)) << error;
            engine::ReadContext ctx(&m_resolver);
            engine::GameObject* root = m_content.BuildTree(node, m_engine.GetTemplates(), nullptr, ctx);
            if (root)
            {
                ctx.SetRoot(root);
                ctx.RunFixups();
            }
            EXPECT_FALSE(ctx.Failed()) << ctx.Error();
            return root;
        }

        /// A prefab of the content folder.
        engine::GameObject* Prefab(const std::string& name)
        {
            std::string error;
            engine::GameObject* prefab = m_content.LoadPrefab(name, error);
            EXPECT_NE(prefab, nullptr) << error;
            return prefab;
        }

        Zone* ZoneTemplate(const std::string& name) { return Prefab("zones/" + name)->GetComponent<Zone>(); }

        /// An enemy in the humanoid skin with exactly `health` points.
        Enemy* EnemyTemplate(int health, bool boss = false)
        {
            const std::string h = std::to_string(health), next = std::to_string(health + 1);
            return Template(R"({"name": ")" + std::string(boss ? "Boss" : "Grunt") +
                            R"(", "components": [{"type": "Enemy", "m_skins": [{"prefab": "skins/humanoid"}],
                                "m_groundLayer": ["Ground"], "m_health": {"min": )" + h + R"(, "max": )" + next +
                            R"(}, "m_speed": {"min": 1.5, "max": 1.5}, "m_isBoss": )" + (boss ? "true" : "false") +
                            R"(}], "children": [{"name": "Mesh"}]})")
                ->GetComponent<Enemy>();
        }

        /// A crate that stays where it is put.
        Obstacle* ObstacleTemplate()
        {
            return Template(R"({"name": "Crate", "components": [{"type": "Obstacle"}], "children": [
                {"name": "Body", "layer": "Obstacle", "position": [0, 0.5, 0],
                 "components": [{"type": "BoxCollider", "m_size": [1, 1, 1]}, {"type": "Rigidbody", "m_isKinematic": true}]}]})")
                ->GetComponent<Obstacle>();
        }

        /// A level of three arenas, the content's link and two skies; ordinary enemies of one point.
        std::shared_ptr<Level> MakeLevel()
        {
            auto level = std::make_shared<Level>();
            level->ZonePrefabs = {ZoneTemplate("arena")};
            level->LinkPrefab = Prefab("level/link")->GetComponent<engine::NavMeshLink>();
            level->Enemies = {EnemyTemplate(1)};
            level->Obstacles = {ObstacleTemplate()};
            level->Skyboxes = {Sky("sky-dusk"), Sky("sky-night")};
            level->Bullets = {"bullet-leviosa"};
            return level;
        }

        std::shared_ptr<engine::SkyMaterial> Sky(const std::string& name)
        {
            std::string error;
            auto sky = std::dynamic_pointer_cast<engine::SkyMaterial>(m_content.LoadAsset("materials/" + name, error));
            EXPECT_TRUE(sky) << error;
            return sky;
        }

        /// The player as the main scene holds it: an agent, a trigger, the hand's parts.
        Player* AddPlayer()
        {
            engine::GameObject* prefab = Template(R"({"name": "Player", "layer": "Player", "components": [
                {"type": "NavMeshAgent", "m_speed": 8, "m_acceleration": 40, "m_stoppingDistance": 0.1},
                {"type": "CapsuleCollider", "m_isTrigger": true},
                {"type": "Player"}],
              "children": [{"name": "Hand", "children": [{"name": "InnerHand"}, {"name": "Bullet"}, {"name": "LaunchPos"}]}]})");
            return engine::Instantiate(*prefab)->GetComponent<Player>();
        }

        /// The level manager with `levels` in play order, a water object and a decor container
        /// below it, and the content's decor island.
        LevelManager* AddLevelManager(const std::vector<std::shared_ptr<Level>>& levels)
        {
            std::string list;
            for (size_t i = 0; i < levels.size(); ++i)
            {
                const std::string name = "test/level" + std::to_string(i);
                levels[i]->SetName(name);
                m_resolver.Add(name, levels[i]);
                list += (i ? ", " : "") + std::string(R"({"asset": ")") + name + "\"}";
            }
            engine::GameObject* go = Scene().CreateGameObject("LevelManager");
            go->SetActive(false);
            Scene().CreateGameObject("Water", &go->GetTransform());
            Scene().CreateGameObject("Decor", &go->GetTransform());
            auto* manager = go->AddComponent<LevelManager>();
            const std::string error = SetFields(*manager, R"({"m_levels": [)" + list + R"(],
                "m_water": {"path": "Water"}, "m_decorPrefab": {"prefab": "level/decor"},
                "m_decorContainer": {"path": "Decor"}})");
            EXPECT_EQ(error, "");
            go->SetActive(true);
            return manager;
        }

        /// Sets inspector fields of `target` from a JSON object, the way content does.
        template <class T>
        std::string SetFields(T& target, std::string_view json)
        {
            return coretest::SetFields(target, json, &m_resolver);
        }

        void Frames(int count) { m_engine.RunFrames(count, c_Frame); }

        /// A lethal hit, as a spell deals it: the zone check and the death event follow.
        static void Kill(Enemy& enemy) { enemy.Hit(false, nullptr, true, false); }

        /// Kills every living enemy of `zone`.
        static void Clear(Zone& zone)
        {
            for (const engine::Ref<Enemy>& enemy : zone.Enemies())
            {
                if (enemy && enemy->CurrentHealth() > 0)
                    Kill(*enemy);
            }
        }

        engine::LogCapture m_log;
        engine::Engine m_engine;
        engine::PreferenceStore m_store;
        engine::ContentLibrary m_content;
        CodeAssetResolver m_resolver;
        Vexa::Core::StateManager* m_states = nullptr;
        Vexa::Core::SaveManager* m_save = nullptr;
        std::vector<std::string> m_stateChanges;
    };
}
