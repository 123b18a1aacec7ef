#pragma once

#include "analytics/Analytics.h"
#include "app/GameTypes.h"
#include "core/SaveManager.h"
#include "core/StateManager.h"
#include "core/support/CoreTestSupport.h"
#include "engine/app/EventLog.h"
#include "engine/assets/ContentLibrary.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/math/Random.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Rigidbody.h"
#include "gameplay/Bullet.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/prefs/Prefs.h"
#include "engine/ragdoll/RagdollPuppet.h"
#include "engine/render/Camera.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UIGroup.h"
#include "engine/ui/UISystem.h"
#include "gameplay/Enemy.h"
#include "gameplay/LevelManager.h"
#include "gameplay/Player.h"
#include "gameplay/Zone.h"
#include "ui/MenuView.h"
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace e2etest
{
    constexpr float c_Frame = 1.0f / 60.0f;

    /// The game started as the executable starts it, headless: every type, the content folder, a
    /// data folder with the real preference file, the analytics outboxes, the events log and the
    /// main scene. Input goes through the engine's pointer queue, as a player's touches would.
    class EndToEndTest : public ::testing::Test
    {
    protected:
        EndToEndTest()
        {
            engine::Screen::Reset();
            spellsling::RegisterGameTypes();
            m_content = std::make_unique<engine::ContentLibrary>(SPELLSLING_CONTENT_DIR);
            engine::ContentLibrary::SetCurrent(m_content.get());
            std::string error;
            EXPECT_TRUE(spellsling::ConfigureContent(*m_content, error)) << error;
            m_store = std::make_unique<engine::PreferenceStore>(engine::PreferenceStore::Open(m_data.Path()));
            engine::Prefs::SetStore(m_store.get());
        }

        /// Starts the game on a store that already holds `savedLevel` (written by a build of the same
        /// save version, so it is kept).
        void Boot(int savedLevel)
        {
            m_store->SetString("v", "1.0");
            m_store->SetInt("Level", savedLevel);
            std::string error;
            m_events = (m_data.Path() / "events.jsonl").string();
            EXPECT_TRUE(engine::EventLog::Open(m_events, error)) << error;
            engine::Random::InitState(7);
            spellsling::SessionSettings settings;
            settings.DataDir = m_data.Path().string();
            spellsling::ConfigureSession(settings);
            spellsling::AttachEventLog();
            EXPECT_TRUE(m_content->LoadScene("main", error)) << error;
            spellsling::AttachSceneEvents();
            Frames(1);
        }
        ~EndToEndTest() override
        {
            engine::EventLog::Close();
            Torvel::Analytics::Analytics::SetObserver({});
            m_engine.reset();
            Torvel::Analytics::Analytics::ResetForTests();
            engine::ContentLibrary::SetCurrent(nullptr);
            engine::Prefs::SetStore(nullptr);
            m_store.reset();
            engine::Screen::Reset();
        }

        void Frames(int count) { m_engine->RunFrames(count, c_Frame); }
        static const std::string& State() { return Vexa::Core::StateManager::Instance()->CurrentState(); }
        static LevelManager& Levels() { return *LevelManager::Instance(); }

        /// A press and a release at a screen point, one frame each.
        void Tap(const engine::Vector2& point)
        {
            engine::Input::QueuePress(point);
            Frames(1);
            engine::Input::QueueRelease(point);
            Frames(1);
        }

        /// Waits for the menu to have faded in (it takes input from then on), then taps its launch
        /// button.
        void Launch()
        {
            auto* menu = engine::FindObjectOfType<Vexa::UI::MenuView>();
            ASSERT_NE(menu, nullptr);
            const engine::UIGroup& group = *menu->GetComponent<engine::UIGroup>();
            for (int i = 0; i < 120 && !group.IsInteractable(); ++i)
                Frames(1);
            ASSERT_TRUE(group.IsInteractable());
            m_engine->GetSystem<engine::UISystem>().UpdateLayout();
            const engine::Transform* button = menu->GetTransform().Find("SafeArea/LaunchButton");
            ASSERT_NE(button, nullptr);
            Tap(button->GetGameObject().GetComponent<engine::RectTransform>()->GetScreenRect().Center());
        }

        /// The nearest living enemy of the zone in play, or null.
        static Enemy* Target()
        {
            Zone* zone = Levels().GetCurrentZone();
            if (!zone)
                return nullptr;
            const engine::Vector3 player = Player::Instance()->GetTransform().GetPosition();
            Enemy* best = nullptr;
            float bestDistance = 1e9f;
            for (const auto& enemy : zone->Enemies())
            {
                if (!enemy || enemy->CurrentHealth() <= 0 || !enemy->Puppet())
                    continue;
                const float d = glm::distance(enemy->GetTransform().GetPosition(), player);
                if (d < bestDistance)
                {
                    bestDistance = d;
                    best = enemy.Get();
                }
            }
            return best;
        }

        /// Where a press aims at `enemy`: its head, through the main camera.
        static engine::Vector2 AimAt(const Enemy& enemy)
        {
            const engine::Vector3 head = enemy.Puppet()->GetBody("Head")->GetTransform().GetPosition();
            const engine::Vector3 screen = engine::Camera::Main()->WorldToScreenPoint(head);
            return engine::Vector2(screen.x, screen.y);
        }

        /// Kills every living enemy of zone `index`, as spells would.
        static void ClearZone(size_t index)
        {
            for (const auto& enemy : Levels().Zones()[index]->Enemies())
            {
                if (enemy && enemy->CurrentHealth() > 0)
                    enemy->Hit(false, nullptr, true, false);
            }
        }

        /// Screen points from which a throw aims at a living enemy of a zone after the one in play,
        /// with nothing standing in front of the part aimed at.
        static std::vector<engine::Vector2> OpenShotsAhead()
        {
            std::vector<engine::Vector2> shots;
            const engine::Camera& camera = *engine::Camera::Main();
            const Bullet* held = Player::Instance()->CurrentBullet();
            if (!held)
                return shots;
            const engine::Vector3 eye = camera.GetTransform().GetPosition();
            const engine::Vector3 hand = Player::Instance()->GetTransform().Find("Hand/LaunchPos")->GetPosition();
            for (size_t zone = static_cast<size_t>(Levels().CurrentZoneIndex()) + 1; zone < Levels().Zones().size(); ++zone)
            {
                for (const auto& enemy : Levels().Zones()[zone]->Enemies())
                {
                    if (!enemy || enemy->CurrentHealth() <= 0 || !enemy->Puppet())
                        continue;
                    for (const char* part : {"Chest", "Hips", "Head"})
                    {
                        const engine::Rigidbody* body = enemy->Puppet()->GetBody(part);
                        if (!body)
                            continue;
                        const engine::Vector3 point = body->GetTransform().GetPosition();
                        // Open from the eye (where the aim ray goes) and from the hand (where the
                        // projectile flies), with a little room either side of the hand's line.
                        auto strikes = [&](const engine::Vector3& from, float radius) {
                            engine::RaycastHit hit;
                            return engine::Physics::SphereCast(from, radius, glm::normalize(point - from), hit, 100.0f,
                                                               held->ShootLayer()) &&
                                   hit.collider && hit.collider->GetGameObject().GetComponentInParent<Enemy>() == enemy.Get();
                        };
                        if (strikes(eye, 0.01f) && strikes(hand, 0.3f))
                        {
                            const engine::Vector3 screen = camera.WorldToScreenPoint(point);
                            shots.emplace_back(screen.x, screen.y);
                        }
                    }
                }
            }
            return shots;
        }

        std::vector<nlohmann::json> Events()
        {
            engine::EventLog::Close();
            std::vector<nlohmann::json> events;
            std::ifstream in(m_events);
            for (std::string line; std::getline(in, line);)
                events.push_back(nlohmann::json::parse(line));
            return events;
        }

        static std::vector<std::string> States(const std::vector<nlohmann::json>& events)
        {
            std::vector<std::string> states;
            for (const auto& e : events)
            {
                if (e["event"] == "state")
                    states.push_back(e["state"]);
            }
            return states;
        }

        std::string Outbox(const std::string& engineId) const
        {
            std::ifstream in(m_data.Path() / "analytics" / (engineId + ".jsonl"));
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }

        engine::LogCapture m_log;
        coretest::TempFolder m_data;
        std::unique_ptr<engine::Engine> m_engine = std::make_unique<engine::Engine>();
        std::unique_ptr<engine::ContentLibrary> m_content;
        std::unique_ptr<engine::PreferenceStore> m_store;
        std::string m_events;
    };
}
