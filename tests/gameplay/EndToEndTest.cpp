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
#include "ui/InGameView.h"
#include "ui/MenuView.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace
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

// The second level throws only spells, each of which kills what it strikes.
TEST_F(EndToEndTest, LevelIsWonByShootingEveryEnemyZoneByZone)
{
    Boot(2);
    ASSERT_EQ(State(), "menu");
    ASSERT_EQ(Levels().Zones().size(), 3u);
    Zone& first = *Levels().Zones()[0];
    const engine::Vector3 player = Player::Instance()->GetTransform().GetPosition();
    EXPECT_LT(glm::distance(player, first.ShootPoint()->GetPosition()), 1e-3f);
    Frames(12); // the enemies' agents come a moment after placement
    std::vector<float> before;
    for (const auto& enemy : first.Enemies())
        before.push_back(glm::distance(enemy->Agent()->GetTransform().GetPosition(), player));
    Frames(60);
    for (size_t i = 0; i < first.Enemies().size(); ++i)
        EXPECT_NEAR(glm::distance(first.Enemies()[i]->Agent()->GetTransform().GetPosition(), player), before[i], 0.05f)
            << "enemies stand still in the menu";

    Launch();
    ASSERT_EQ(State(), "game");
    Frames(90);
    for (size_t i = 0; i < first.Enemies().size(); ++i)
        EXPECT_LT(glm::distance(first.Enemies()[i]->Agent()->GetTransform().GetPosition(), player), before[i] - 0.5f)
            << "enemy " << i << " walks towards the player";

    // Shoot the nearest enemy of the zone in play; after a cleared zone, wait for the player to
    // stand on the next shoot point.
    std::set<int> arrivals;
    const int total = Levels().RemainingEnemies();
    for (int step = 0; step < 900 && State() == "game"; ++step)
    {
        Zone* zone = Levels().GetCurrentZone();
        ASSERT_NE(zone, nullptr);
        const int index = Levels().CurrentZoneIndex();
        if (glm::distance(Player::Instance()->GetTransform().GetPosition(), zone->ShootPoint()->GetPosition()) > 0.6f)
        {
            Frames(2);
            continue;
        }
        if (index > 0)
            arrivals.insert(index);
        if (Enemy* target = Target())
            Tap(AimAt(*target));
        Frames(10);
    }

    ASSERT_EQ(State(), "success");
    EXPECT_EQ(arrivals, (std::set<int>{1, 2})) << "the player travelled to every zone";
    EXPECT_EQ(Levels().RemainingEnemies(), 0);
    Frames(90); // the success screen opens and completes the level
    EXPECT_EQ(Vexa::Core::SaveManager::Instance()->GetLevel(), 3);
    EXPECT_EQ(engine::PreferenceStore::Open(m_data.Path()).GetInt("Level", 0), 3) << "saved in the data folder's file";

    const auto events = Events();
    EXPECT_EQ(States(events), (std::vector<std::string>{"menu", "game", "success"}));
    int deaths = 0;
    std::vector<int64_t> zones;
    bool started = false, ended = false;
    for (const auto& e : events)
    {
        if (e["event"] == "enemy-death")
            ++deaths;
        if (e["event"] == "zone")
            zones.push_back(e["zone"]);
        if (e["event"] == "analytics" && e["call"] == "LogLevelStart")
            started = e["world"] == "level" && e["level"] == "level2" && !e.contains("sublevel");
        if (e["event"] == "analytics" && e["call"] == "LogLevelEnd")
            ended = e["success"] == true && e["level"] == "level2";
    }
    EXPECT_EQ(deaths, total) << "one line per enemy of the level";
    EXPECT_EQ(zones, (std::vector<int64_t>{0, 1, 2, 3}));
    EXPECT_TRUE(started);
    EXPECT_TRUE(ended);
    for (const char* id : {"game_analytics", "facebook_analytics", "firebase_analytics"})
        EXPECT_NE(Outbox(id).find("level2"), std::string::npos) << id << " outbox names the level";
}

TEST_F(EndToEndTest, LevelIsLostByDoingNothing)
{
    Boot(1);
    Launch();
    ASSERT_EQ(State(), "game");

    for (int i = 0; i < 3600 && State() == "game"; ++i)
        Frames(1);

    ASSERT_EQ(State(), "failed");
    Frames(90);
    EXPECT_EQ(Vexa::Core::SaveManager::Instance()->GetLevel(), 1) << "a loss keeps the level";
    const auto events = Events();
    EXPECT_EQ(States(events), (std::vector<std::string>{"menu", "game", "failed"}));
    bool lost = false;
    for (const auto& e : events)
    {
        if (e["event"] == "analytics" && e["call"] == "LogLevelEnd")
            lost = e["success"] == false && e["level"] == "level1";
    }
    EXPECT_TRUE(lost);
}

// From the first shoot point the throws reach the later zones: clear one of them first, then play
// on zone by zone; the cleared zone is passed over and the level is still won.
TEST_F(EndToEndTest, ThrowingIntoALaterZoneFirstStillWins)
{
    Boot(2);
    Launch();
    ASSERT_EQ(State(), "game");
    // Throw only where a later zone's enemy stands in the open; a stray throw may fell one of zone
    // 0 too. What counts is that a later zone is emptied while zone 0 is still in play.
    bool clearedAhead = false;
    for (int step = 0; step < 400 && State() == "game" && Levels().CurrentZoneIndex() == 0 && !clearedAhead; ++step)
    {
        // Round the open shots, so that one a projectile cannot reach is not tried for ever.
        const std::vector<engine::Vector2> shots = OpenShotsAhead();
        if (!shots.empty())
            Tap(shots[static_cast<size_t>(step) % shots.size()]);
        Frames(8);
        for (size_t zone = 1; zone < Levels().Zones().size(); ++zone)
            clearedAhead = clearedAhead || Levels().Zones()[zone]->RemainingEnemies() == 0;
        clearedAhead = clearedAhead && Levels().Zones()[0]->RemainingEnemies() > 0;
    }
    ASSERT_EQ(State(), "game");
    ASSERT_TRUE(clearedAhead) << "the throws did not clear a later zone while zone 0 was in play";

    for (int step = 0; step < 1200 && State() == "game"; ++step)
    {
        Zone* zone = Levels().GetCurrentZone();
        ASSERT_NE(zone, nullptr);
        if (glm::distance(Player::Instance()->GetTransform().GetPosition(), zone->ShootPoint()->GetPosition()) > 0.6f)
        {
            Frames(2);
            continue;
        }
        if (Enemy* target = Target())
            Tap(AimAt(*target));
        Frames(10);
    }
    EXPECT_EQ(State(), "success");
}

// The last enemies die while the player is still jumping to the next zone: the win comes
// mid-jump, and the next level's menu must keep the player on its first shoot point, its enemies
// standing, until the launch starts them.
TEST_F(EndToEndTest, MenuEnteredDuringAJumpKeepsThePlayerOnTheNewLevel)
{
    Boot(3);
    Launch();
    ASSERT_EQ(State(), "game");
    ClearZone(0);
    for (int i = 0; i < 600 && !Player::Instance()->IsJumping(); ++i)
        Frames(1);
    ASSERT_TRUE(Player::Instance()->IsJumping());
    for (size_t zone = 1; zone < Levels().Zones().size(); ++zone)
        ClearZone(zone);
    ASSERT_EQ(State(), "success");
    ASSERT_TRUE(Player::Instance()->IsJumping());

    Vexa::Core::StateManager::Instance()->ChangeState("menu");
    Frames(180);

    ASSERT_EQ(State(), "menu");
    const Zone& first = *Levels().Zones().front();
    EXPECT_LT(glm::distance(Player::Instance()->GetTransform().GetPosition(), first.ShootPoint()->GetPosition()), 1e-3f);
    for (const auto& zone : Levels().Zones())
    {
        for (const auto& enemy : zone->Enemies())
            EXPECT_FALSE(enemy->Agent() && enemy->Agent()->HasPath()) << "an enemy walks in the menu";
    }
    Launch();
    Frames(60);
    EXPECT_TRUE(first.Enemies().front()->Agent()->HasPath()) << "the launch starts the first zone";
}

// After a walk the player waits on the next shoot point; that zone's enemies must come all the way
// and the first one upright to touch the player loses the level.
TEST_F(EndToEndTest, EnemiesOfAWalkedToZoneReachTheWaitingPlayer)
{
    Boot(1);
    Launch();
    ASSERT_EQ(State(), "game");
    ClearZone(0);
    for (int i = 0; i < 60 * 90 && State() == "game"; ++i)
        Frames(1);

    EXPECT_EQ(State(), "failed");
    EXPECT_EQ(Levels().CurrentZoneIndex(), 1);
}

// A press on what can be seen of a screen is the screen's, fading or not, and nothing throws while
// the settings view opens over the game or stands open.
TEST_F(EndToEndTest, PressesOnFadingScreensAndUnderTheSettingsNeverThrow)
{
    Boot(1);
    Launch();
    ASSERT_EQ(State(), "game");
    // The menu fades out first; then the in-game screen comes up and fades in.
    Vexa::UI::InGameView* view = nullptr;
    for (int i = 0; i < 120 && !view; ++i)
    {
        Frames(1);
        view = engine::FindObjectOfType<Vexa::UI::InGameView>();
    }
    ASSERT_NE(view, nullptr);
    const engine::UIGroup& group = *view->GetComponent<engine::UIGroup>();
    const engine::Transform* settings = view->GetTransform().Find("SafeArea/SettingsButton");
    ASSERT_NE(settings, nullptr);
    auto settingsPoint = [&] {
        m_engine->GetSystem<engine::UISystem>().UpdateLayout();
        return settings->GetGameObject().GetComponent<engine::RectTransform>()->GetScreenRect().Center();
    };
    const Bullet* held = Player::Instance()->CurrentBullet();
    ASSERT_NE(held, nullptr);

    // The in-game screen is still fading in.
    Frames(5);
    ASSERT_FALSE(group.IsInteractable());
    ASSERT_GT(group.GetAlpha(), 0.0f);
    Tap(settingsPoint());
    EXPECT_EQ(Player::Instance()->CurrentBullet(), held) << "a press on the fading settings button threw";

    // Faded in: the button opens the settings view, and presses on it (or on the dimmed game
    // around its pop-up) do not throw, from its first frame to its last.
    for (int i = 0; i < 120 && !group.IsInteractable(); ++i)
        Frames(1);
    Tap(settingsPoint());
    ASSERT_FLOAT_EQ(engine::Time::TimeScale(), 0.0f) << "the settings view did not open";
    const engine::Vector2 corner(40.0f, 40.0f);
    for (int i = 0; i < 40; ++i)
        Tap(i % 2 ? corner : settingsPoint());
    EXPECT_EQ(Player::Instance()->CurrentBullet(), held) << "a press under the settings view threw";
}
