#include "gameplay/support/EndToEndFixture.h"
#include "testkit/ScreenShapes.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/LayerMask.h"
#include "engine/vcam/VirtualCamera.h"
#include "ui/InGameView.h"

using e2etest::EndToEndTest;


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

namespace
{
    class EveryShapeTest : public EndToEndTest, public ::testing::WithParamInterface<std::tuple<testkit::ScreenShape, int>>
    {
    protected:
        /// Every living enemy of the zone in play, head and hips, lies in front of the camera and
        /// inside the safe area; the first failure is described in `where`.
        static bool ZoneInView(std::string& where)
        {
            const engine::Camera& camera = *engine::Camera::Main();
            const engine::Rect safe = engine::Screen::SafeArea();
            for (const auto& enemy : Levels().GetCurrentZone()->Enemies())
            {
                if (!enemy || enemy->CurrentHealth() <= 0 || !enemy->Puppet())
                    continue;
                for (const char* part : {"Head", "Hips"})
                {
                    const engine::Vector3 p = camera.WorldToScreenPoint(enemy->Puppet()->GetBody(part)->GetTransform().GetPosition());
                    if (p.z <= 0.0f || !safe.Contains(engine::Vector2(p.x, p.y)))
                    {
                        where = enemy->GetGameObject().GetName() + " " + part + " at (" + std::to_string(p.x) + ", " +
                                std::to_string(p.y) + ")";
                        return false;
                    }
                }
            }
            return true;
        }
    };
}

// From each shoot point, while the zone's enemies set off towards the player, every one of them is
// on screen, whatever the window's shape.
TEST_P(EveryShapeTest, EnemiesOfTheZoneInPlayStayInView)
{
    std::get<0>(GetParam()).Apply();
    Boot(std::get<1>(GetParam()));
    Launch();
    ASSERT_EQ(State(), "game");
    const size_t zones = Levels().Zones().size();
    ASSERT_GT(zones, 0u);
    for (size_t index = 0; index < zones; ++index)
    {
        auto arrived = [&] {
            return Levels().CurrentZoneIndex() == static_cast<int>(index) &&
                   glm::distance(Player::Instance()->GetTransform().GetPosition(),
                                 Levels().Zones()[index]->ShootPoint()->GetPosition()) < 0.6f;
        };
        for (int i = 0; i < 900 && !arrived(); ++i)
            Frames(1);
        ASSERT_TRUE(arrived()) << "zone " << index;
        // The first two seconds of the zone: from where they start to where they close in.
        for (int sample = 0; sample < 6; ++sample)
        {
            std::string where;
            EXPECT_TRUE(ZoneInView(where)) << "zone " << index << ", " << sample * 20 << " frames in: " << where;
            Frames(20);
        }
        ClearZone(index);
        Frames(2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, EveryShapeTest,
    ::testing::Combine(::testing::Values(testkit::c_Phone, testkit::c_NotchedPhone, testkit::c_Desktop, testkit::c_Ultrawide,
                                         testkit::c_SmallestWindow),
                       ::testing::Values(1, 2, 3)),
    [](const auto& info) { return std::string(std::get<0>(info.param).Name) + "_Level" + std::to_string(std::get<1>(info.param)); });

// ---- The game camera keeps the play in sight ----------------------------------------------------

namespace
{
    engine::VirtualCamera& GameCamera()
    {
        engine::GameObject* go = engine::Engine::Get().GetScene().Find("VirtualCameras/GameCamera");
        EXPECT_NE(go, nullptr);
        return *go->GetComponent<engine::VirtualCamera>();
    }
}

TEST_F(EndToEndTest, TheGameCameraRisesOverAnObstacleInTheEyesWayAndSettlesOnceItIsGone)
{
    Boot(1);
    Launch();
    ASSERT_EQ(State(), "game");
    const engine::Vector3 feet = Player::Instance()->GetTransform().GetPosition();
    const float eyeHeight = GameCamera().GetFollowOffset().y;
    // A block 2.5 m tall just ahead of the player: the eye, 1.6 m up, would be inside its front.
    engine::GameObject* block = engine::Engine::Get().GetScene().CreateGameObject("Block");
    block->SetLayer(engine::LayerMask::NameToLayer("Obstacle"));
    block->GetTransform().SetPosition(feet + engine::Vector3(0.0f, 1.25f, 1.2f));
    block->AddComponent<engine::BoxCollider>()->SetSize({2.0f, 2.5f, 2.0f});
    Frames(60);
    EXPECT_GT(feet.y + GameCamera().GetFollowOffset().y, feet.y + 2.5f + 0.3f);
    EXPECT_GT(engine::Camera::Main()->GetTransform().GetPosition().y, feet.y + 2.5f + 0.3f) << "the view itself is above it";
    engine::Destroy(block);
    Frames(120);
    EXPECT_NEAR(GameCamera().GetFollowOffset().y, eyeHeight, 1e-4f);
}

TEST_F(EndToEndTest, AnEnemyClosingInAtTheSideOfTheViewIsBroughtIntoIt)
{
    Boot(1);
    Launch();
    ASSERT_EQ(State(), "game");
    const float baseFieldOfView = GameCamera().GetFieldOfView();
    Frames(60); // the blend from the menu's camera is over, the agents are added
    Enemy* enemy = Target();
    ASSERT_NE(enemy, nullptr);
    ASSERT_NE(enemy->Agent(), nullptr);
    const engine::Vector3 eye = engine::Camera::Main()->GetTransform().GetPosition();
    const engine::Vector3 feet = Player::Instance()->GetTransform().GetPosition();
    // Well outside the portrait view's side (which reaches about 0.32 m sideways per metre ahead).
    const engine::Vector3 side = feet + engine::Vector3(2.6f, 0.0f, 5.0f);
    auto onScreen = [&] {
        const engine::Vector3 s = engine::Camera::Main()->WorldToScreenPoint(enemy->Agent()->GetTransform().GetPosition() +
                                                                               engine::Vector3(0.0f, 1.0f, 0.0f));
        return s.z > 0.0f && s.x >= 0.0f && s.x <= static_cast<float>(engine::Screen::Width());
    };
    ASSERT_TRUE(enemy->Agent()->Warp(side));
    enemy->Agent()->GetTransform().SetPosition(side);
    ASSERT_FALSE(onScreen()) << "the case needs an enemy outside the plain view, seen from " << eye.x << ", " << eye.z;
    for (int i = 0; i < 60; ++i)
    {
        enemy->Agent()->Warp(side);
        Frames(1);
    }
    EXPECT_GT(GameCamera().GetFieldOfView(), baseFieldOfView + 5.0f);
    EXPECT_TRUE(onScreen());
    // Once it is dead the view eases back.
    enemy->Die();
    Frames(240);
    EXPECT_NEAR(GameCamera().GetFieldOfView(), baseFieldOfView, 1e-3f);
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
