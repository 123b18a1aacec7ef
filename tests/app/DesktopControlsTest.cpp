#include "gameplay/support/EndToEndFixture.h"

#include "app/DesktopControls.h"
#include "engine/window/Window.h"
#include "ui/SettingsView.h"
#include "ui/UIManager.h"

#include <SDL.h>

using e2etest::EndToEndTest;

namespace
{
    /// The game booted as a window run boots it, in a real SDL window on the offscreen video driver,
    /// with keyboard, controller and window events pushed into SDL's queue as the desktop sends them.
    class DesktopControlsTest : public EndToEndTest
    {
    protected:
        void SetUp() override
        {
            Boot(1);
            spellsling::AttachDesktopControls();
            engine::WindowSettings settings;
            settings.VideoDriver = "offscreen";
            settings.VSync = false;
            std::string error;
            if (!m_window.Open(settings, error))
                GTEST_SKIP() << "no window can open here: " << error;
            Frames(1);
        }
        void TearDown() override { m_window.Close(); }

        void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
        void PushWindowEvent(Uint8 event)
        {
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.event = event;
            e.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
            Push(e);
        }
        void PushKey(SDL_Keycode key, Uint16 mod = KMOD_NONE)
        {
            for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP})
            {
                SDL_Event e{};
                e.type = type;
                e.key.keysym.sym = key;
                e.key.keysym.mod = mod;
                e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
                Push(e);
            }
        }
        /// Hands the pushed events to the game and runs `frames` frames.
        void Pump(int frames = 1)
        {
            m_pumpOpen = m_window.PumpEvents();
            Frames(frames);
        }

        static Vexa::UI::SettingsView& Settings()
        {
            return *dynamic_cast<Vexa::UI::SettingsView*>(Vexa::UI::UIManager::Instance()->GetView("settings"));
        }
        /// Waits for the current screen to take input (its fade in done).
        void WaitForScreen()
        {
            for (int i = 0; i < 120; ++i)
            {
                const auto* view = Vexa::UI::UIManager::Instance()->CurrentView();
                if (view && engine::UIGroup::InteractableAt(view->GetGameObject()))
                    return;
                Frames(1);
            }
            FAIL() << "the screen never took input";
        }
        void EnterGame()
        {
            WaitForScreen();
            PushKey(SDLK_RETURN);
            Pump(2);
            ASSERT_EQ(State(), "game");
            WaitForScreen();
        }

        engine::Window m_window;
        bool m_pumpOpen = true;
    };

    struct FocusCase
    {
        const char* Name;
        Uint8 Leave;
        Uint8 Return;
        bool InGame;
    };

    void PrintTo(const FocusCase& c, std::ostream* os) { *os << c.Name; }

    class FocusPauseTest : public DesktopControlsTest, public ::testing::WithParamInterface<FocusCase>
    {
    };
}

TEST_P(FocusPauseTest, LeavingDuringPlayOpensTheSettingsAndPausesUntilThePlayerClosesThem)
{
    const FocusCase& c = GetParam();
    if (c.InGame)
        EnterGame();
    else
        WaitForScreen();
    const std::string state = State();
    PushWindowEvent(c.Leave);
    Pump(30);
    EXPECT_EQ(Settings().IsOpened(), c.InGame);
    EXPECT_EQ(engine::Time::TimeScale(), c.InGame ? 0.0f : 1.0f);

    PushWindowEvent(c.Return);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Pump(30);
    EXPECT_EQ(Settings().IsOpened(), c.InGame) << "the pop-up waits open for the player";
    EXPECT_EQ(State(), state);
    if (!c.InGame)
        return;
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    PushKey(SDLK_ESCAPE);
    Pump(40);
    EXPECT_FALSE(Settings().IsOpened());
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Window, FocusPauseTest,
    ::testing::Values(FocusCase{"FocusLostInGame", SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED, true},
                      FocusCase{"MinimisedInGame", SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED, true},
                      FocusCase{"FocusLostInTheMenu", SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED, false},
                      FocusCase{"MinimisedInTheMenu", SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DesktopControlsTest, MinimisedTheLoopSlowsToAFewFramesASecond)
{
    engine::Time::SetTargetFrameRate(60);
    EXPECT_DOUBLE_EQ(m_window.FrameBudget(), 1.0 / 60.0);
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    Pump();
    EXPECT_TRUE(m_window.IsMinimised());
    EXPECT_DOUBLE_EQ(m_window.FrameBudget(), 1.0 / 5.0);
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    Pump();
    EXPECT_FALSE(m_window.IsMinimised());
    EXPECT_DOUBLE_EQ(m_window.FrameBudget(), 1.0 / 60.0);
}

TEST_F(DesktopControlsTest, EnterAndSpacePressTheMainButtonOfEveryScreen)
{
    WaitForScreen();
    PushKey(SDLK_SPACE);
    Pump(2);
    EXPECT_EQ(State(), "game") << "PLAY";
    WaitForScreen();
    const size_t taken = Player::Instance()->Bullets().size();
    PushKey(SDLK_RETURN);
    Pump(30);
    EXPECT_EQ(State(), "game") << "the in-game screen has no main button";
    EXPECT_EQ(Player::Instance()->Bullets().size(), taken) << "and a key never throws";

    Vexa::Core::StateManager::Instance()->ChangeState("success");
    WaitForScreen();
    PushKey(SDLK_KP_ENTER);
    Pump(2);
    EXPECT_EQ(State(), "menu") << "NEXT";
    EXPECT_EQ(Vexa::Core::SaveManager::Instance()->GetLevel(), 2);

    Vexa::Core::StateManager::Instance()->ChangeState("failed");
    WaitForScreen();
    PushKey(SDLK_RETURN);
    Pump(2);
    EXPECT_EQ(State(), "menu") << "RETRY";
    EXPECT_EQ(Vexa::Core::SaveManager::Instance()->GetLevel(), 2);
}

TEST_F(DesktopControlsTest, EscapeOpensTheSettingsInPlayAndClosesThemAndAClickCannotGoThroughThem)
{
    WaitForScreen();
    PushKey(SDLK_ESCAPE);
    Pump(40);
    EXPECT_FALSE(Settings().IsOpened()) << "the menu has no settings button";

    EnterGame();
    PushKey(SDLK_ESCAPE);
    Pump(40);
    ASSERT_TRUE(Settings().IsOpened());
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);

    Vexa::Core::StateManager::Instance()->ChangeState("failed");
    Frames(90);
    PushKey(SDLK_RETURN);
    Pump(2);
    EXPECT_EQ(State(), "failed") << "RETRY lies under the settings pop-up";

    PushKey(SDLK_ESCAPE);
    Pump(40);
    EXPECT_FALSE(Settings().IsOpened());
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
}

TEST_F(DesktopControlsTest, WindowKeysSwitchFullscreenAndQuitWithoutReachingTheGame)
{
    WaitForScreen();
    PushKey(SDLK_RETURN, KMOD_LALT);
    Pump(2);
    EXPECT_TRUE(m_window.IsFullscreen());
    EXPECT_EQ(State(), "menu") << "Alt+Enter is not Enter";
    PushKey(SDLK_F11);
    Pump(2);
    EXPECT_FALSE(m_window.IsFullscreen());
    EXPECT_TRUE(m_pumpOpen);

    PushKey(SDLK_q);
    Pump();
    EXPECT_TRUE(m_pumpOpen) << "Q alone is nothing";
    PushKey(SDLK_q, KMOD_LCTRL);
    Pump();
    EXPECT_FALSE(m_pumpOpen);
    EXPECT_TRUE(m_engine->QuitRequested());
}
