/*
 * Plays the shipped player prefab through queued pointer input and fixed frames, checking aiming,
 * throwing, hand animation, spell choice, losing by touch and travel between platforms. Build sets
 * up the level before the player, takes one frame and records the hand's rest pose, against which
 * later poses are measured. Press and Release each queue one event and run one frame, so the
 * effect of that frame can be read as soon as they return. Longer waits count frames from there.
 * The travel fixture adds baked platforms and a link on top of the same set-up.
 */
#include "BulletWorld.h"

#include "engine/input/Input.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshLink.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/vcam/CameraBrain.h"
#include "engine/vcam/VirtualCamera.h"
#include "fx/CameraManager.h"
#include "gameplay/Level.h"
#include "gameplay/LevelManager.h"
#include "gameplay/Player.h"

#include <set>

using namespace gameplaytest;

namespace
{
    // Waits in these tests are counted in sixtieths of a second, so 30 frames are half a second.
    constexpr float c_Frame = 1.0f / 60.0f;
    // Half of the 1080 by 1920 screen on which the pointer positions of these tests are laid out,
    // with y growing upwards.
    const engine::Vector2 c_Centre{540.0f, 960.0f};

    /// Resolves "levels/test" to a level built in the test; everything else from the content folder.
    class TestLevels : public engine::ContentResolver
    {
    public:
        // Keeps a reference to the library, which therefore has to outlive the resolver, and a
        // share in the level.
        TestLevels(engine::ContentLibrary& library, std::shared_ptr<Level> level) : m_library(library), m_level(std::move(level)) {}
        engine::GameObject* LoadPrefab(const std::string& name, std::string& error) override
        {
            return m_library.LoadPrefab(name, error);
        }
        // The level exists only in memory, so its name is caught before the library is asked and
        // `error` is left as it was.
        std::shared_ptr<engine::Asset> LoadAsset(const std::string& name, std::string& error) override
        {
            return name == "levels/test" ? m_level : m_library.LoadAsset(name, error);
        }

    private:
        engine::ContentLibrary& m_library;
        std::shared_ptr<Level> m_level;
    };

    /// The shipped player prefab at the origin with the main camera below it at eye height, as the
    /// main scene places them, and a level manager whose level throws `Bullets`.
    class PlayerTest : public BulletWorld
    {
    protected:
        // Screen is reached through static calls and so outlives any one fixture. Resetting it
        // here and in the destructor keeps one test's settings from reaching the next.
        PlayerTest()
        {
            engine::Screen::Reset();
            m_level = std::make_shared<Level>();
            m_level->Bullets = {"bullet"};
        }
        ~PlayerTest() override { engine::Screen::Reset(); }

        // The order matters. The bullet list is filled before the level is set up, and the level
        // before the player's Setup, which puts a projectile from that list in the hand. Tests
        // that need more objects add them after this call.
        void Build(std::vector<std::string> bullets = {"bullet"})
        {
            m_level->Bullets = std::move(bullets);
            engine::GameObject* go = Spawn("player");
            ASSERT_NE(go, nullptr);
            // As a child of the player the camera follows wherever the player is placed, staying
            // 1.6 above its feet.
            engine::GameObject* eyes = GetScene().CreateGameObject("MainCamera", &go->GetTransform());
            eyes->GetTransform().SetLocalPosition({0.0f, 1.6f, 0.0f});
            eyes->AddComponent<engine::Camera>();
            m_player = go->GetComponent<Player>();

            engine::GameObject* levels = GetScene().CreateGameObject("LevelManager");
            // Inactive while its level list is filled in, so the manager does not become active
            // with an empty list.
            levels->SetActive(false);
            m_levels = levels->AddComponent<LevelManager>();
            // A local of Build, so the name "levels/test" can be resolved during this SetFields
            // call only.
            TestLevels resolver(*m_library, m_level);
            ASSERT_EQ(SetFields(*m_levels, R"({"m_levels": [{"asset": "levels/test"}]})", &resolver), "");
            levels->SetActive(true);
            m_levels->SetupLevel();
            m_player->Setup();
            Frames(1);
            m_hand = m_player->GetTransform().Find("Hand");
            m_innerHand = m_player->GetTransform().Find("Hand/InnerHand");
            m_holder = m_player->GetTransform().Find("Hand/Bullet");
            // Taken before any press, while the hand neither leans nor swings; every later check
            // of a return to rest depends on it.
            m_rest = m_hand->GetLocalPosition();
            m_restRotation = m_innerHand->GetLocalRotation();
        }

        void Frames(int count) { m_engine.RunFrames(count, c_Frame); }
        // Queued input is only handled when a frame runs, so the press is queued first. On return
        // the player has had one frame with it: the projectile has left and the hand has leaned.
        void Press(const engine::Vector2& at = c_Centre)
        {
            engine::Input::QueuePress(at);
            Frames(1);
        }
        void Release(const engine::Vector2& at = c_Centre)
        {
            engine::Input::QueueRelease(at);
            Frames(1);
        }

        // Only the direction counts, so the speed of a spell does not matter. The projectile must
        // already be moving, as a zero velocity has no direction.
        static engine::Vector3 Heading(const Bullet& bullet)
        {
            return engine::math::Normalized(bullet.GetComponent<engine::Rigidbody>()->GetVelocity());
        }
        // Gives the whole difference in orientation as one angle, whatever axis the swing turned
        // about.
        float RotationFromRest() const { return engine::math::Angle(m_innerHand->GetLocalRotation(), m_restRotation); }

        std::shared_ptr<Level> m_level;
        Player* m_player = nullptr;
        LevelManager* m_levels = nullptr;
        // The lean moves the hand, the swing turns the inner hand within it, and the holder is
        // switched off while the held projectile is hidden. Reading three separate transforms lets
        // a test tell which animation is still running.
        engine::Transform* m_hand = nullptr;
        engine::Transform* m_innerHand = nullptr;
        engine::Transform* m_holder = nullptr;
        engine::Vector3 m_rest{0.0f};
        engine::Quaternion m_restRotation{1, 0, 0, 0};
    };

    // Compares axis by axis, so a failure shows which coordinate is off, and lets the test run on
    // after it.
    void ExpectNear(const engine::Vector3& actual, const engine::Vector3& expected, float tolerance = 1e-4f)
    {
        EXPECT_NEAR(actual.x, expected.x, tolerance);
        EXPECT_NEAR(actual.y, expected.y, tolerance);
        EXPECT_NEAR(actual.z, expected.z, tolerance);
    }
}

// Exact zero is expected because the projectile is placed on the holder, not moved there by
// physics. The agent is off after Setup, so it does not steer a player who has nowhere to go.
TEST_F(PlayerTest, SetupPutsAProjectileAtRestOnTheHoldingPoint)
{
    Build();
    Bullet* bullet = m_player->CurrentBullet();
    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(bullet->GetTransform().GetParent(), m_holder);
    EXPECT_EQ(bullet->GetTransform().GetLocalPosition(), engine::Vector3(0.0f));
    EXPECT_FALSE(bullet->IsFired());
    EXPECT_TRUE(bullet->GetComponent<engine::Rigidbody>()->IsKinematic());
    EXPECT_FALSE(m_player->GetComponent<engine::NavMeshAgent>()->IsEnabled());
}

namespace
{
    struct LeanCase
    {
        // Becomes part of the gtest name, so it may hold letters, digits and underscores only.
        const char* Name;
        engine::Vector2 Pointer;
        /// The hand's offset from rest before the press, and after it.
        engine::Vector3 Before;
        engine::Vector3 After;
    };

    class PlayerLean : public PlayerTest, public ::testing::WithParamInterface<LeanCase>
    {
    };
}

// The expected offset is Before + 0.9 * (target - Before). From 0.1 with the target at 0 this
// gives 0.01; from 0 with the target at 0.54 it gives 0.486. The lean is complete within the frame
// of the press, since Press runs no more than one.
TEST_P(PlayerLean, PressLeansTheHandNinetyPercentOfTheWayToThePointersTarget)
{
    Build();
    m_hand->SetLocalPosition(m_rest + GetParam().Before);
    Press(GetParam().Pointer);
    ExpectNear(m_hand->GetLocalPosition() - m_rest, GetParam().After);
}

INSTANTIATE_TEST_SUITE_P(
    Points, PlayerLean,
    ::testing::Values(
        // At the centre the target is the rest position: the hand goes 90 % of the way back.
        LeanCase{"Centre", {540.0f, 960.0f}, {0.1f, 0.2f, 0.0f}, {0.01f, 0.02f, 0.0f}},
        // At the top right corner the target lies 0.54 right and 0.96 up of rest.
        LeanCase{"Corner", {1080.0f, 1920.0f}, {0.0f, 0.0f, 0.0f}, {0.9f * 0.54f, 0.9f * 0.96f, 0.0f}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PlayerTest, PressWhoseRayHitsNothingFiresAtThePointAHundredUnitsAlongIt)
{
    Build();
    // Fetched before the press because the throw puts another projectile in the hand and
    // CurrentBullet then returns that one.
    Bullet* bullet = m_player->CurrentBullet();
    Press({700.0f, 1100.0f});
    // The lean of the press carries the launch point with the hand.
    const engine::Vector3 launch = m_player->GetTransform().Find("Hand/LaunchPos")->GetPosition();
    EXPECT_EQ(m_player->LastHit().collider, nullptr);
    EXPECT_TRUE(bullet->IsFired());
    EXPECT_EQ(bullet->GetTransform().GetParent(), &m_player->GetTransform());
    // The launch point is not at the eye, so the flight is not parallel to the camera ray: it runs
    // from the hand to the point 100 units along that ray, where the two lines meet.
    ExpectNear(Heading(*bullet), engine::math::Normalized(m_player->LastRay().GetPoint(100.0f) - launch));
}

TEST_F(PlayerTest, PressFiresFromTheLaunchPointAtWhatTheCameraRayHits)
{
    Build();
    engine::GameObject* wall = GetScene().CreateGameObject("Wall");
    wall->SetLayer(Layer("Obstacle"));
    wall->GetTransform().SetPosition({0.0f, 2.0f, 20.0f});
    // The wall is 1 thick and centred at z = 20, so the face towards the player lies at 19.5, the
    // depth the hit must report. It spans x from -20 to 20, wide enough for a press left of the
    // centre.
    wall->AddComponent<engine::BoxCollider>()->SetSize({40.0f, 6.0f, 1.0f});
    Bullet* bullet = m_player->CurrentBullet();
    Press({300.0f, 900.0f});
    const engine::Vector3 launch = m_player->GetTransform().Find("Hand/LaunchPos")->GetPosition();
    ASSERT_EQ(m_player->LastHit().collider, wall->GetComponent<engine::BoxCollider>());
    EXPECT_NEAR(m_player->LastHit().point.z, 19.5f, 1e-3f);
    ExpectNear(Heading(*bullet), engine::math::Normalized(m_player->LastHit().point - launch));
    // The next projectile is already in the hand when the frame of the throw ends.
    EXPECT_NE(m_player->CurrentBullet(), bullet);
}

// Counted from the press, the projectile is still hidden after 26 frames (about 0.43 s), visible
// after 36 (0.6 s), and the arm is back at rest after 51 (0.85 s).
TEST_F(PlayerTest, ThrowHidesTheHeldProjectileDuringTheSwingAndComesBackToRest)
{
    Build();
    Press();
    EXPECT_FALSE(m_holder->GetGameObject().ActiveSelf());
    Frames(25);
    EXPECT_FALSE(m_holder->GetGameObject().ActiveSelf());
    Frames(10);
    EXPECT_TRUE(m_holder->GetGameObject().ActiveSelf());
    Frames(15);
    EXPECT_NEAR(RotationFromRest(), 0.0f, 0.5f);
}

// The second press comes six frames after the first, long before the first swing is over. It must
// throw the projectile now held and not be swallowed by the running animation.
TEST_F(PlayerTest, TwoQuickPressesEachThrowAndTheSecondRestartsTheThrow)
{
    Build();
    Bullet* first = m_player->CurrentBullet();
    Press();
    Frames(5);
    Bullet* second = m_player->CurrentBullet();
    ASSERT_NE(second, first);
    Press();
    EXPECT_TRUE(first->IsFired());
    EXPECT_TRUE(second->IsFired());
    EXPECT_NE(m_player->CurrentBullet(), second);
    // The new throw starts from the wind-up again.
    EXPECT_NEAR(engine::math::Angle(m_innerHand->GetLocalRotation(), engine::math::Euler(-35.0f, 0.0f, 0.0f)), 0.0f, 6.0f);
    Frames(45);
    EXPECT_TRUE(m_holder->GetGameObject().ActiveSelf());
    EXPECT_NEAR(RotationFromRest(), 0.0f, 0.5f);
}

// Release and throw are independent animations. Twenty frames after the release the hand has given
// up its lean, while the holder is still hidden because the swing has not reached its return.
TEST_F(PlayerTest, ReleaseReturnsTheHandWhileTheThrowAnimationPlaysOn)
{
    Build();
    const engine::Vector2 corner{1080.0f, 1920.0f};
    Press(corner);
    Release(corner);
    Frames(20);
    ExpectNear(m_hand->GetLocalPosition(), m_rest, 1e-4f);
    EXPECT_FALSE(m_holder->GetGameObject().ActiveSelf()) << "the swing is still going";
    Frames(25);
    EXPECT_TRUE(m_holder->GetGameObject().ActiveSelf());
    EXPECT_NEAR(RotationFromRest(), 0.0f, 0.5f);
}

namespace
{
    /// How a throw's press and release fall in time.
    enum class TapTiming
    {
        /// Pressed and lifted within one frame (a quick tap, or a bot).
        OneFrame,
        /// Pressed again right after a release, before the release's return has moved the hand.
        PressAfterRelease,
        /// Held down through the whole throw.
        Held,
    };

    class PlayerThrowReturn : public PlayerTest, public ::testing::WithParamInterface<TapTiming>
    {
    };
}

TEST_P(PlayerThrowReturn, TheHandLeansTowardsThePressThenComesBackToRestAfterTheThrow)
{
    Build();
    const engine::Vector2 corner{1080.0f, 1920.0f};
    Bullet* bullet = m_player->CurrentBullet();
    switch (GetParam())
    {
    case TapTiming::OneFrame:
        // Both events are queued before a single frame runs, so the player meets press and release
        // together and must not let the release cancel the lean.
        engine::Input::QueuePress(corner);
        engine::Input::QueueRelease(corner);
        Frames(1);
        break;
    case TapTiming::PressAfterRelease:
        // Each helper runs its own frame, so the second press comes two frames after the first and
        // has to win over the return that the release started.
        Press(corner);
        Release(corner);
        Press(corner);
        break;
    case TapTiming::Held:
        Press(corner);
        break;
    }
    EXPECT_TRUE(bullet->IsFired());
    const engine::Vector3 leaned = m_hand->GetLocalPosition();
    EXPECT_GT(engine::math::Distance(leaned, m_rest), 0.5f) << "the hand leans towards the press";
    // Through the swing it stays leaned towards the press ...
    Frames(20);
    ExpectNear(m_hand->GetLocalPosition(), leaned, 1e-5f);
    // ... and with the return of the arm it is back at rest, the next spell in full view.
    Frames(25);
    ExpectNear(m_hand->GetLocalPosition(), m_rest, 1e-4f);
    EXPECT_NEAR(RotationFromRest(), 0.0f, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Timings, PlayerThrowReturn,
                         ::testing::Values(TapTiming::OneFrame, TapTiming::PressAfterRelease, TapTiming::Held));

namespace
{
    // The parameter is the id of a game state other than "game".
    class PlayerOutsideGame : public PlayerTest, public ::testing::WithParamInterface<std::string>
    {
    };
}

// The state changes before the press, and the press is well off the centre, so a lean would show.
// The hand must be exactly at rest, not merely near it.
TEST_P(PlayerOutsideGame, PressesDoNothingOutsideGame)
{
    Build();
    m_states->ChangeState(GetParam());
    Bullet* bullet = m_player->CurrentBullet();
    Press({1000.0f, 1800.0f});
    EXPECT_EQ(m_player->CurrentBullet(), bullet);
    EXPECT_FALSE(bullet->IsFired());
    EXPECT_EQ(m_hand->GetLocalPosition(), m_rest);
}

TEST_P(PlayerOutsideGame, TheHandAndTheSpellInItAreHiddenOutsideGameAndShownAgainInIt)
{
    Build();
    // Counts afresh on each call, because the renderers under the hand change whenever another
    // spell is put into it.
    auto shown = [this] {
        int enabled = 0;
        for (const engine::Renderer* r : m_hand->GetGameObject().GetComponentsInChildren<engine::Renderer>(true))
            enabled += r->IsEnabled() ? 1 : 0;
        return enabled;
    };
    const int all = static_cast<int>(m_hand->GetGameObject().GetComponentsInChildren<engine::Renderer>(true).size());
    ASSERT_GT(all, 4) << "the hand's parts and the spell's core";
    EXPECT_EQ(shown(), all);
    m_states->ChangeState(GetParam());
    Frames(1);
    EXPECT_EQ(shown(), 0);
    // A spell put in the hand while it is hidden stays hidden with it.
    m_player->SetNewBullet();
    EXPECT_EQ(shown(), 0);
    m_states->ChangeState("game");
    Frames(1);
    // The total is taken again instead of reusing `all`, since the spell now held may have a
    // different number of renderers.
    EXPECT_EQ(shown(), static_cast<int>(m_hand->GetGameObject().GetComponentsInChildren<engine::Renderer>(true).size()));
}

INSTANTIATE_TEST_SUITE_P(States, PlayerOutsideGame, ::testing::Values("menu", "success", "failed"));

TEST_F(PlayerTest, TheHandComesIntoViewOnlyOnceTheViewHasReachedTheEye)
{
    Build();
    // The main scene's set-up in small: a brain on the main camera blends over half a second to
    // the camera linked to each state, one looking from outside for the menu, one at the eye.
    engine::Camera* main = engine::Camera::Main();
    ASSERT_NE(main, nullptr);
    main->GetGameObject().AddComponent<engine::CameraBrain>()->SetBlendTime(0.5f);
    engine::GameObject* go = GetScene().CreateGameObject("CameraManager");
    // The camera manager's fields refer to objects by path, so it stays inactive until those
    // objects exist and the fields are filled.
    go->SetActive(false);
    auto* manager = go->AddComponent<Vexa::FX::CameraManager>();
    engine::GameObject* root = GetScene().CreateGameObject("VirtualCameras", &go->GetTransform());
    GetScene().CreateGameObject("Outside", &root->GetTransform())->AddComponent<engine::VirtualCamera>();
    GetScene().CreateGameObject("Eye", &root->GetTransform())->AddComponent<engine::VirtualCamera>();
    ASSERT_EQ(coretest::SetFields(*manager, R"({"m_virtualCameras": {"path": "VirtualCameras"}, "m_autolinkedCameras": [
        {"StateId": "menu", "VirtualCamera": {"path": "VirtualCameras/Outside"}},
        {"StateId": "game", "VirtualCamera": {"path": "VirtualCameras/Eye"}}]})"), "");
    go->SetActive(true);
    m_states->ChangeState("menu");
    // One second is twice the blend time, so the view has settled on the outside camera before the
    // switch under test.
    Frames(60);
    ASSERT_FALSE(m_player->IsHandShown());

    m_states->ChangeState("game");
    // Not even for the frame of the switch, when the brain still shows the menu's camera.
    for (int frame = 0; frame < 27; ++frame)
    {
        // The blend takes 30 frames. Checking the first 27 (0.45 s) and then running 6 more (0.55
        // s in all) leaves three frames of margin on either side of its end.
        Frames(1);
        ASSERT_FALSE(m_player->IsHandShown()) << "frame " << frame << " of the blend";
    }
    Frames(6);
    EXPECT_TRUE(m_player->IsHandShown());
    // Leaving play hides it at once, blend or none.
    m_states->ChangeState("failed");
    Frames(1);
    EXPECT_FALSE(m_player->IsHandShown());
}

// The button is 200 by 200 and sits 400 right and 800 up of the centre, which puts its middle at
// 540 + 400 = 940 and 960 + 800 = 1760, exactly where the press lands.
TEST_F(PlayerTest, PressThatTheUiTookDoesNotThrow)
{
    Build();
    engine::GameObject* canvas = GetScene().CreateGameObject("Canvas");
    canvas->AddComponent<engine::Canvas>();
    engine::GameObject* button = GetScene().CreateGameObject("Settings", &canvas->GetTransform());
    button->AddComponent<engine::RectTransform>()->SetFixed(engine::Vector2(0.5f), {200.0f, 200.0f}, {400.0f, 800.0f});
    button->AddComponent<engine::Image>();
    // Gives the canvas and its button one frame in the scene before the press arrives.
    Frames(1);
    Bullet* bullet = m_player->CurrentBullet();
    Press({940.0f, 1760.0f});
    Release({940.0f, 1760.0f});
    EXPECT_EQ(m_player->CurrentBullet(), bullet);
    EXPECT_FALSE(bullet->IsFired());
    // The same projectile leaves on a press beside the button, so the earlier press was taken by
    // the button and throwing itself still works.
    Press(c_Centre);
    EXPECT_TRUE(bullet->IsFired());
}

namespace
{
    class PlayerSpells : public PlayerTest, public ::testing::WithParamInterface<std::vector<std::string>>
    {
    };
}

// Seventeen projectiles are seen, the first from Build and one after each throw. Comparing whole
// sets fails both when a spell of the level never turns up and when one outside its list does. If
// both spells were equally likely, one would stay unseen in 2 of 2^17 runs, or 1 in 65536.
TEST_P(PlayerSpells, EveryProjectileIsAFreshPickFromTheLevelsSpells)
{
    Build(GetParam());
    std::set<std::string> seen{m_player->CurrentBullet()->GetPoolId()};
    for (int i = 0; i < 16; ++i)
    {
        Press();
        Release();
        seen.insert(m_player->CurrentBullet()->GetPoolId());
    }
    EXPECT_EQ(seen, std::set<std::string>(GetParam().begin(), GetParam().end()));
}

INSTANTIATE_TEST_SUITE_P(Levels, PlayerSpells,
                         ::testing::Values(std::vector<std::string>{"bullet-glacius"},
                                           std::vector<std::string>{"bullet-leviosa", "bullet-incendio"}),
                         [](const auto& info) { return "Spells" + std::to_string(info.param.size()); });

// Three throws leave three projectiles in the world and a fourth in the hand, possibly of two
// kinds. All of them must go back to the pool, whether fired or not.
TEST_F(PlayerTest, ClearBulletsReturnsEveryProjectileTakenIncludingTheOneInTheHand)
{
    Build({"bullet", "bullet-petrificus"});
    for (int i = 0; i < 3; ++i)
    {
        Press();
        Release();
    }
    // Remembered before the clearing, so the held projectile is checked on its own and not only as
    // part of the list.
    Bullet* held = m_player->CurrentBullet();
    ASSERT_GE(m_player->Bullets().size(), 3u);
    m_player->ClearBullets();
    EXPECT_TRUE(InPool(*held));
    for (const engine::Ref<Bullet>& bullet : m_player->Bullets())
        EXPECT_TRUE(InPool(*bullet)) << bullet->GetGameObject().GetName();
}

// ---- Losing --------------------------------------------------------------------------------------

namespace
{
    // Fallen says whether the enemy is knocked down before the touch, and Loses whether that touch
    // should end the level.
    struct TouchCase
    {
        const char* Name;
        const char* State;
        bool Fallen;
        bool Loses;
    };

    class PlayerTouch : public PlayerTest, public ::testing::WithParamInterface<TouchCase>
    {
    };
}

// The enemy is set up first, then the state, and the player is moved in last, so the contact
// begins in the state under test. Failures are counted from the state changes, which also reveals
// a second loss that the current state alone would not.
TEST_P(PlayerTouch, OnlyAStandingLivingEnemyTouchingThePlayerInGameLosesTheLevel)
{
    const TouchCase& c = GetParam();
    Build();
    int failed = 0;
    m_states->OnStateChanged.Subscribe([&failed](const std::string& id) { failed += id == "failed" ? 1 : 0; });
    Enemy* enemy = MakeEnemy({0.0f, 0.0f, 10.0f}, 2);
    Frames(3);
    if (c.Fallen)
        enemy->Hit(false, Part(*enemy, "Chest"), false, true);
    m_states->ChangeState(c.State);
    Frames(30);
    // Guards the fallen case: the enemy must be down but alive, otherwise the missing loss could
    // be put down to its death.
    ASSERT_GT(enemy->CurrentHealth(), 0);
    m_player->GetTransform().SetPosition({0.0f, 0.0f, 9.6f});
    Frames(5);
    EXPECT_EQ(failed, c.Loses ? 1 : 0);
    // Still touching: no new entry, no second loss.
    m_states->ChangeState("game");
    Frames(10);
    EXPECT_EQ(failed, c.Loses ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Touches, PlayerTouch,
                         ::testing::Values(TouchCase{"StandingInGame", "game", false, true},
                                           TouchCase{"FallenInGame", "game", true, false},
                                           TouchCase{"StandingInMenu", "menu", false, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Travel --------------------------------------------------------------------------------------

namespace
{
    /// Two platforms on "Ground" (z 0 to 20 and 24 to 44, tops at y = 0) baked into the
    /// navigation mesh, with a link across the gap; the player stands on the first.
    class PlayerTravel : public PlayerTest
    {
    protected:
        // The platforms are 0.5 thick and centred at y = -0.25, which puts their tops at 0, and
        // they lie at x = 20, away from where Build leaves the player. They must exist before the
        // bake, which reads their colliders. The player is moved onto the first one only when the
        // mesh and the link are ready.
        void BuildTravel()
        {
            Build();
            engine::GameObject* level = GetScene().CreateGameObject("Level");
            for (float z : {10.0f, 34.0f})
            {
                engine::GameObject* platform = GetScene().CreateGameObject("Platform", &level->GetTransform());
                platform->SetLayer(Layer("Ground"));
                platform->GetTransform().SetPosition({20.0f, -0.25f, z});
                platform->AddComponent<engine::BoxCollider>()->SetSize({10.0f, 0.5f, 20.0f});
            }
            const std::vector<engine::GameObject*> roots{level};
            const engine::NavResult baked =
                engine::NavigationSystem::Get().BakeFromColliders(roots, engine::LayerMask::GetMask("Ground"));
            ASSERT_TRUE(baked.Ok) << baked.Message;
            engine::NavMeshLink* link = GetScene().CreateGameObject("Link")->AddComponent<engine::NavMeshLink>();
            // Both ends lie half a metre inside their platform, at 19.5 of 20 and 24.5 of 24, so
            // each is on walkable ground and not on the very edge.
            link->SetStartPoint({20.0f, 0.0f, 19.5f});
            link->SetEndPoint({20.0f, 0.0f, 24.5f});
            m_player->GetTransform().SetPosition({20.0f, 0.0f, 15.0f});
            m_player->OnLinkComplete.Subscribe([this] { ++m_arrivals; });
            Frames(1);
        }

        // Raised by the OnLinkComplete subscription made in BuildTravel, so a repeated arrival
        // shows as a count above one.
        int m_arrivals = 0;
    };
}

// The wait is capped at 600 frames, ten seconds, so a travel that never arrives ends in a failed
// assertion and not in an endless loop. The second trip, from z = 30 to 40, stays on the far
// platform and shows that arrival is counted again without crossing the link.
TEST_F(PlayerTravel, WalkingArrivalRunsOnLinkCompleteOncePerTravel)
{
    BuildTravel();
    m_player->GoTo({20.0f, 0.0f, 30.0f}, true, false);
    int frames = 0;
    while (m_arrivals == 0 && frames < 600)
    {
        Frames(1);
        ++frames;
    }
    ASSERT_EQ(m_arrivals, 1);
    EXPECT_NEAR(m_player->GetTransform().GetPosition().z, 30.0f, 0.3f);
    Frames(30);
    EXPECT_EQ(m_arrivals, 1) << "standing at the destination is one arrival, not one per frame";
    // Facing +z whatever way the agent walked.
    EXPECT_NEAR(engine::math::Angle(m_player->GetTransform().GetRotation(), engine::math::Identity()), 0.0f, 1e-3f);

    // The next travel arrives once again.
    m_player->GoTo({20.0f, 0.0f, 40.0f}, true, false);
    for (int i = 0; i < 600 && m_arrivals == 1; ++i)
        Frames(1);
    Frames(30);
    EXPECT_EQ(m_arrivals, 2);
    EXPECT_NEAR(m_player->GetTransform().GetPosition().z, 40.0f, 0.3f);
}

// Twenty frames put the player about a third of the way through the one-second jump. The 120
// frames after Setup are twice its full length, so a jump that was still running would have
// carried the player off and reported its arrival by then.
TEST_F(PlayerTravel, SetupEndsAJumpUnderWayWhereThePlayerWasPlaced)
{
    BuildTravel();
    m_player->GoTo({20.0f, 0.0f, 30.0f}, true, true);
    for (int i = 0; i < 600 && !m_player->IsJumping(); ++i)
        Frames(1);
    ASSERT_TRUE(m_player->IsJumping());
    Frames(20);

    // A new level puts the player elsewhere mid-jump.
    const engine::Vector3 placed(20.0f, 0.0f, 5.0f);
    m_player->GetTransform().SetPosition(placed);
    m_player->Setup();
    Frames(120);

    EXPECT_FALSE(m_player->IsJumping());
    EXPECT_LT(glm::length(m_player->GetTransform().GetPosition() - placed), 1e-4f) << "the old jump carried the player off";
    EXPECT_EQ(m_arrivals, 0) << "the old travel's arrival must not start the new level";
}

// The jump lasts 60 frames. After 55 it must not have reported an arrival yet, and after 65 it
// must have landed and done so. The 300 frames that follow give a second arrival time to show up,
// and only then is the final position compared with the destination.
TEST_F(PlayerTravel, JumpingTravelRunsOnLinkCompleteOnceWhenTheOneSecondJumpLands)
{
    BuildTravel();
    m_player->GoTo({20.0f, 0.0f, 30.0f}, true, true);
    int frames = 0;
    while (!m_player->IsJumping() && frames < 600)
    {
        Frames(1);
        ++frames;
    }
    ASSERT_TRUE(m_player->IsJumping());
    float peak = 0.0f;
    for (int i = 0; i < 55; ++i)
    {
        Frames(1);
        // The height is sampled on every frame because the top of the arc, about 5 above the
        // platforms, falls somewhere inside the jump.
        peak = std::max(peak, m_player->GetTransform().GetPosition().y);
    }
    EXPECT_EQ(m_arrivals, 0);
    EXPECT_NEAR(peak, 5.0f, 0.3f);
    Frames(10);
    EXPECT_FALSE(m_player->IsJumping());
    EXPECT_EQ(m_arrivals, 1);
    Frames(300);
    EXPECT_EQ(m_arrivals, 1);
    EXPECT_NEAR(m_player->GetTransform().GetPosition().z, 30.0f, 0.3f);
}
