/*
 * Drives the booted game through a real SDL window and checks how window, keyboard and pad events
 * change its state, settings pop-up and time scale. Tests push events into SDL's queue, Pump hands
 * them to the window and then runs game frames, and the checks read the game's singletons
 * afterwards. The order matters: the game is booted and the desktop controls attached before the
 * window opens, and a screen has to finish fading in before a key can press its button. Keys and
 * window events are built by hand, while the pad goes through SDL's virtual joystick, so its input
 * takes the path of a real device.
 */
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
            // The offscreen driver needs no display, and with VSync off no frame waits for a
            // screen refresh, so the tests can run on a machine without a monitor.
            settings.VideoDriver = "offscreen";
            settings.VSync = false;
            std::string error;
            if (!m_window.Open(settings, error))
                GTEST_SKIP() << "no window can open here: " << error;
            Frames(1);
        }
        void TearDown() override { m_window.Close(); }

        // SDL copies the event into its queue, so passing a local one is enough. SDL_PushEvent
        // returns 1 when the event was queued, 0 when a filter dropped it and a negative number on
        // error, hence the exact comparison.
        void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
        void PushWindowEvent(Uint8 event)
        {
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.event = event;
            // SDL window events name their target by id. The id comes from the window whose GL
            // context is current on this thread, so the game window must be open and current when
            // this is called.
            e.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
            Push(e);
        }
        void PushKey(SDL_Keycode key, Uint16 mod = KMOD_NONE)
        {
            // Down and up go into the queue together, so a single Pump delivers the whole key
            // press and no key stays held between steps.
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
            // The queue is drained once, before the first frame; with `frames` above 1 the
            // remaining frames run without new events. The result replaces that of the previous
            // Pump, so m_pumpOpen has to be checked before pumping again.
            m_pumpOpen = m_window.PumpEvents();
            Frames(frames);
        }

        static Vexa::UI::SettingsView& Settings()
        {
            // The result is dereferenced directly, so a SettingsView must be registered as
            // "settings", which requires the game to be booted.
            return *dynamic_cast<Vexa::UI::SettingsView*>(Vexa::UI::UIManager::Instance()->GetView("settings"));
        }
        /// Waits for the current screen to take input (its fade in done).
        void WaitForScreen()
        {
            // Polls instead of running a fixed number of frames: it returns without a frame if the
            // screen is ready at once, and gives up after 120. The screen must also be
            // interactable through its parents, not just be the current one.
            for (int i = 0; i < 120; ++i)
            {
                const auto* view = Vexa::UI::UIManager::Instance()->CurrentView();
                if (view && engine::UIGroup::InteractableAt(view->GetGameObject()))
                    return;
                Frames(1);
            }
            FAIL() << "the screen never took input";
        }
        // Goes from the menu into play by pressing the menu's main button with Enter. It must
        // start on the menu, and it waits twice, since both the menu and the game screen have to
        // take input before the caller goes on.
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

    // One way of leaving the window, with the event that undoes it and the place the player is in
    // at the time.
    struct FocusCase
    {
        const char* Name;
        Uint8 Leave;
        Uint8 Return;
        // Chooses the route into the test and is also the expected answer: the settings should be
        // open exactly when this is true.
        bool InGame;
    };

    // GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
    // FocusCase. Failure messages then show the row's name instead of its raw bytes.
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
    // For MinimisedInGame this expects an open pop-up and a time scale of 0, for
    // MinimisedInTheMenu a closed one and a scale of 1.
    EXPECT_EQ(Settings().IsOpened(), c.InGame);
    EXPECT_EQ(engine::Time::TimeScale(), c.InGame ? 0.0f : 1.0f);

    PushWindowEvent(c.Return);
    // Rows that return with RESTORED get the focus event as well. For the focus rows it is the
    // same event a second time, which must not close the pop-up either.
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Pump(30);
    EXPECT_EQ(Settings().IsOpened(), c.InGame) << "the pop-up waits open for the player";
    EXPECT_EQ(State(), state);
    // In the menu nothing was opened, so there is no pop-up to close and no pause to lift.
    if (!c.InGame)
        return;
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    PushKey(SDLK_ESCAPE);
    Pump(40);
    EXPECT_FALSE(Settings().IsOpened());
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
}

// Crosses two ways of leaving with two places. The last argument turns each row's name into the
// test name's suffix, so names must be unique and made of letters, digits or underscores.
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
    // The budget is seconds per frame: about 16.7 ms at 60 frames a second, against 200 ms while
    // minimised. The target rate stays at 60 throughout, so restoring the window brings the first
    // value back.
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
    // Thirty frames leave time for a throw to show up in the bullet count, so an unchanged count
    // means that Enter caused none.
    Pump(30);
    EXPECT_EQ(State(), "game") << "the in-game screen has no main button";
    EXPECT_EQ(Player::Instance()->Bullets().size(), taken) << "and a key never throws";

    // The state is set directly, which reaches the end screens without playing a level.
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
    // The win above moved the saved level to 2; the same number here shows that a failed level and
    // its RETRY do not advance it.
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
    // Brings the failed screen up beneath the still open pop-up and gives it time to fade in, so
    // that Enter is refused because of the pop-up and not because it came too early.
    Frames(90);
    PushKey(SDLK_RETURN);
    Pump(2);
    EXPECT_EQ(State(), "failed") << "RETRY lies under the settings pop-up";

    // Escape still closes the pop-up although the state is now "failed", and closing it sets the
    // time scale back to 1.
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
    // A plain Enter on this screen would press PLAY and move to "game", so staying in "menu" shows
    // that the window kept the key to itself.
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
    // Quitting shows in two places: PumpEvents returns false to whoever runs the loop, and the
    // engine records the request.
    EXPECT_FALSE(m_pumpOpen);
    EXPECT_TRUE(m_engine->QuitRequested());
}

namespace
{
    /// A pad as SDL's virtual joystick driver makes one: plugged in and pulled out for real, its
    /// buttons and stick moved through SDL, so the window sees what a plugged pad sends.
    class VirtualPad
    {
    public:
        VirtualPad()
        {
            // The offscreen driver's window never has the keyboard focus, without which SDL drops
            // what pads send.
            SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
            // SDL counts the starts of a subsystem, so the matching SDL_QuitSubSystem in the
            // destructor gives back just this one.
            SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
            // The device gets as many axes and buttons as SDL's controller enums have, so enum
            // values serve directly as axis and button numbers below. A negative index means that
            // attaching failed; m_joystick then stays null and Plugged returns false.
            m_index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
            m_joystick = m_index >= 0 ? SDL_JoystickOpen(m_index) : nullptr;
        }
        ~VirtualPad()
        {
            Unplug();
            SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        }
        bool Plugged() const { return m_joystick != nullptr; }
        void Button(SDL_GameControllerButton button, bool down) { SDL_JoystickSetVirtualButton(m_joystick, button, down ? 1 : 0); }
        // Takes each axis from -1 to 1; 1 becomes 32767 and -1 becomes -32767, and anything beyond
        // would not fit Sint16. SDL applies virtual values at its next joystick update, so a Pump
        // has to follow.
        void Stick(float x, float y)
        {
            SDL_JoystickSetVirtualAxis(m_joystick, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(x * 32767.0f));
            SDL_JoystickSetVirtualAxis(m_joystick, SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(y * 32767.0f));
        }
        void Unplug()
        {
            // Makes a second call harmless: the test unplugs the pad itself and the destructor
            // calls this again.
            if (!m_joystick)
                return;
            SDL_JoystickClose(m_joystick);
            SDL_JoystickDetachVirtual(m_index);
            m_joystick = nullptr;
        }

    private:
        int m_index = -1;
        SDL_Joystick* m_joystick = nullptr;
    };

    // Looks the reticle up through the "game" view on each call. That view and its "Reticle" child
    // must exist, but the child may be inactive, as it is after the pad is pulled out.
    engine::GameObject* Reticle()
    {
        return &Vexa::UI::UIManager::Instance()->GetView("game")->GetTransform().Find("Reticle")->GetGameObject();
    }
}

TEST_F(DesktopControlsTest, APadPluggedInAimsWithItsStickThrowsWithItsButtonAndPausesWithStart)
{
    VirtualPad pad;
    if (!pad.Plugged())
        GTEST_SKIP() << "no virtual game controller here: " << SDL_GetError();
    Pump(2);
    ASSERT_EQ(engine::Input::GamepadCount(), 1) << "plugged in while the game runs";

    WaitForScreen();
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    // Press and release need a Pump each. A virtual button is a state that SDL samples, so going
    // down and up between two samples would leave no press at all.
    Pump(1);
    pad.Button(SDL_CONTROLLER_BUTTON_A, false);
    Pump(2);
    ASSERT_EQ(State(), "game") << "the face button presses PLAY";
    WaitForScreen();
    EXPECT_TRUE(Reticle()->ActiveInHierarchy());

    const auto* controls = engine::FindObjectOfType<spellsling::DesktopControls>();
    ASSERT_NE(controls, nullptr);
    const engine::Vector2 start = controls->ReticlePosition();
    pad.Stick(1.0f, -1.0f); // right and, SDL's y growing downwards, up
    Pump(20);
    pad.Stick(0.0f, 0.0f);
    Pump(1);
    const engine::Vector2 aimed = controls->ReticlePosition();
    EXPECT_GT(aimed.x, start.x + 50.0f);
    EXPECT_GT(aimed.y, start.y + 50.0f);
    Pump(10);
    // The comparison is exact: with the stick centred, ten more frames may not drift the position
    // at all.
    EXPECT_EQ(controls->ReticlePosition(), aimed) << "a resting stick leaves the reticle where it is";

    const size_t taken = Player::Instance()->Bullets().size();
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    Pump(1);
    pad.Button(SDL_CONTROLLER_BUTTON_A, false);
    Pump(30);
    EXPECT_GT(Player::Instance()->Bullets().size(), taken) << "the face button throws";
    // Rebuilds the ray from the reticle's position and compares it with the one the player last
    // threw along. For unit directions a distance of 0.05 is an angle of about 3 degrees.
    const engine::Ray expected = engine::Camera::Main()->ScreenPointToRay(aimed);
    EXPECT_LT(glm::distance(Player::Instance()->LastRay().Direction, expected.Direction), 0.05f) << "at the reticle";

    pad.Button(SDL_CONTROLLER_BUTTON_START, true);
    // Start is held down for forty frames, yet the pop-up has to end up open, so holding the
    // button must count as one press and not toggle on each frame.
    Pump(40);
    pad.Button(SDL_CONTROLLER_BUTTON_START, false);
    Pump(1);
    EXPECT_TRUE(Settings().IsOpened());
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    pad.Button(SDL_CONTROLLER_BUTTON_START, true);
    Pump(40);
    pad.Button(SDL_CONTROLLER_BUTTON_START, false);
    Pump(1);
    EXPECT_FALSE(Settings().IsOpened());
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);

    pad.Unplug();
    Pump(2);
    EXPECT_EQ(engine::Input::GamepadCount(), 0) << "pulled out";
    EXPECT_FALSE(Reticle()->ActiveSelf());
}
