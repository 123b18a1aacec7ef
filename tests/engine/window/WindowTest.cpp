/*
 * Opens real SDL windows on the offscreen driver and checks what the engine makes of them: sizes,
 * icon, placement, drawing, input, focus and the run loop. Input tests push SDL events into SDL's
 * queue, let PumpEvents translate them, then run a frame before reading Input. Focus calls arrive
 * during PumpEvents itself. Screen is static state shared by the tests, so it is reset around each
 * window. Where no window can open, most tests skip instead of failing.
 */
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/ui/Screen.h"
#include "engine/window/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Vector2;

namespace
{
    /// Records the application pause and focus calls in order.
    class LifecycleProbe final : public engine::Behaviour
    {
    public:
        void OnApplicationPause(bool paused) override { Calls.push_back(paused ? "pause" : "resume"); }
        void OnApplicationFocus(bool focused) override { Calls.push_back(focused ? "focus" : "blur"); }
        std::vector<std::string> Calls;
    };

    /// A real SDL window on SDL's offscreen video driver (no display needed), events pushed by hand.
    class WindowTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Screen outlives a single test, so a size left by an earlier window would otherwise
            // still be there when this one opens.
            engine::Screen::Reset();
            engine::WindowSettings settings;
            settings.Width = 90;
            settings.Height = 160;
            // Tiny, so the tests stay cheap; the minimum size has a test of its own.
            settings.MinWidth = 1;
            settings.MinHeight = 1;
            settings.VideoDriver = "offscreen";
            settings.VSync = false;
            std::string error;
            // A skip here keeps the test body from running, but GoogleTest still calls TearDown,
            // so Close is also reached for a window that did not open.
            if (!m_window.Open(settings, error))
                GTEST_SKIP() << "no window can open here: " << error;
        }
        void TearDown() override
        {
            m_window.Close();
            engine::Screen::Reset();
        }

        // SDL copies the event into its queue, so passing a local is fine. It returns 1 when
        // queued, 0 when an event filter dropped it and a negative number on error. The ASSERT
        // leaves just this helper, not the test that called it.
        void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
        void PushMouse(Uint32 type, Uint8 button, int x, int y)
        {
            // The coordinates are SDL's, in window units with the origin at the top left. The
            // tests expect the flipped y back from Input.
            SDL_Event e{};
            e.type = type;
            e.button.button = button;
            e.button.x = x;
            e.button.y = y;
            // Marks an ordinary mouse. SDL gives the mouse events it makes out of touches the id
            // SDL_TOUCH_MOUSEID instead.
            e.button.which = 0;
            e.button.windowID = WindowId();
            Push(e);
        }
        // Finger positions are fractions of the window from 0 to 1, measured from the top left,
        // not pixels as for the mouse.
        void PushFinger(Uint32 type, SDL_FingerID finger, float x, float y)
        {
            SDL_Event e{};
            e.type = type;
            e.tfinger.fingerId = finger;
            e.tfinger.x = x;
            e.tfinger.y = y;
            Push(e);
        }
        void PushWindowEvent(Uint8 event)
        {
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.event = event;
            e.window.windowID = WindowId();
            Push(e);
        }
        static Uint32 WindowId()
        {
            // Despite the variable's name this is the window whose GL context is current on this
            // thread, not the one with keyboard focus. It lets the helpers address the window
            // without asking engine::Window for its handle; with no current context the id is 0.
            SDL_Window* focus = SDL_GL_GetCurrentWindow();
            return focus ? SDL_GetWindowID(focus) : 0;
        }

        engine::Engine m_engine;
        // Declared after the engine, so it is destroyed first, while the engine still exists.
        engine::Window m_window;
    };
}

TEST_F(WindowTest, OpensWithTheRendererOnItAndTheScreenAtItsSize)
{
    EXPECT_TRUE(m_window.IsOpen());
    EXPECT_EQ(m_engine.GetSystem<engine::RenderSystem>().Backend(), engine::RenderBackend::Window);
    EXPECT_EQ(engine::Screen::Width(), m_window.DrawableWidth());
    EXPECT_EQ(engine::Screen::Height(), m_window.DrawableHeight());
    // The pointer tests rely on this exact size: they turn SDL's y into the engine's by
    // subtracting from 160.
    EXPECT_EQ(m_window.DrawableWidth(), 90);
    EXPECT_EQ(m_window.DrawableHeight(), 160);
}

// Does without the fixture, which lowers the minimum to 1 by 1. Here the default minimum stays in
// force, and the requested 120 by 200 lies below it in both directions.
TEST(WindowMinimumSize, ASmallerWindowOpensAtTheMinimumAndCannotShrinkBelowIt)
{
    engine::Engine engine;
    engine::Screen::Reset();
    engine::Window window;
    engine::WindowSettings settings;
    settings.Width = 120;
    settings.Height = 200;
    settings.VideoDriver = "offscreen";
    settings.VSync = false;
    std::string error;
    if (!window.Open(settings, error))
        GTEST_SKIP() << "no window can open here: " << error;
    EXPECT_EQ(window.DrawableWidth(), settings.MinWidth);
    EXPECT_EQ(window.DrawableHeight(), settings.MinHeight);
    EXPECT_EQ(engine::Screen::Width(), settings.MinWidth);
    SDL_Window* handle = SDL_GL_GetCurrentWindow();
    ASSERT_NE(handle, nullptr);
    int w = 0, h = 0;
    // Asks SDL for its own limit, since the opening size alone would not show that later resizing
    // is bounded too.
    SDL_GetWindowMinimumSize(handle, &w, &h);
    EXPECT_EQ(w, 360);
    EXPECT_EQ(h, 480);
    window.Close();
    engine::Screen::Reset();
}

// The game's icon is set on the window; a missing one is a warning, never a window that fails.
TEST(WindowIcon, TheGamesIconLoadsAndAMissingOneOnlyWarns)
{
    // Each pair is an icon path and the number of icon warnings expected. Every round builds its
    // own log, engine and window, so the warning from one file cannot be counted for the other.
    for (const auto& [file, warnings] : {std::pair{std::string(SPELLSLING_CONTENT_DIR) + "/icons/spellsling.png", 0},
                                         std::pair{std::string("/nonexistent/icon.png"), 1}})
    {
        engine::LogCapture log;
        engine::Engine engine;
        engine::Window window;
        engine::WindowSettings settings;
        settings.VideoDriver = "offscreen";
        settings.VSync = false;
        settings.IconFile = file;
        std::string error;
        if (!window.Open(settings, error))
            GTEST_SKIP() << "no window can open here: " << error;
        EXPECT_TRUE(window.IsOpen());
        std::vector<std::string> iconWarnings;
        for (const engine::LogLine& line : log.Lines())
        {
            // Other warnings may turn up while a window opens, so just those that mention an icon
            // are counted.
            if (line.Level == engine::LogLevel::Warning && line.Text.find("icon") != std::string::npos)
                iconWarnings.push_back(line.Text);
        }
        EXPECT_EQ(static_cast<int>(iconWarnings.size()), warnings) << file << (iconWarnings.empty() ? "" : ": " + iconWarnings.front());
        if (!iconWarnings.empty())
        {
            EXPECT_NE(iconWarnings.front().find(file), std::string::npos) << iconWarnings.front();
        }
        window.Close();
        engine::Screen::Reset();
    }
}

// A remembered place is kept when the window fits there, moved back onto the display when the
// window would hang off it, and given up for the centre when its display is gone.
TEST(WindowPlace, ARememberedPlaceIsKeptOnTheDisplayOrMovedBackOntoIt)
{
    engine::Engine engine;
    struct Case
    {
        int X, Y;
        bool Kept;
    };
    // SDL counts initialisations of a subsystem, so this one keeps video running while the three
    // windows open and close. The matching quit comes after the loop.
    SDL_InitSubSystem(SDL_INIT_VIDEO); // for the display's bounds before the window opens
    SDL_Rect bounds{};
    // The window is 200 by 150 and the kept case puts it 10 and 20 in from the corner, so it needs
    // 210 by 170. A display over 300 each way leaves room for that and for moving a window back.
    const bool known = SDL_GetDisplayBounds(0, &bounds) == 0 && bounds.w > 300 && bounds.h > 300;
    if (!known)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        GTEST_SKIP() << "no display bounds here: " << SDL_GetError();
    }
    const int w = 200, h = 150;
    // On a display 1920 wide starting at 0, the second case asks for x 1820, so the window would
    // end at 2020, 100 past the edge, and has to come back to 1720 or less. The third starts 5000
    // beyond the right edge, where no part of it touches this display.
    for (const Case c : {Case{bounds.x + 10, bounds.y + 20, true}, Case{bounds.x + bounds.w - 100, bounds.y + 20, false},
                         Case{bounds.x + bounds.w + 5000, bounds.y, false}})
    {
        engine::Window window;
        engine::WindowSettings settings;
        settings.Width = w;
        settings.Height = h;
        settings.MinWidth = 1;
        settings.MinHeight = 1;
        settings.X = c.X;
        settings.Y = c.Y;
        settings.VideoDriver = "offscreen";
        settings.VSync = false;
        std::string error;
        ASSERT_TRUE(window.Open(settings, error)) << error;
        const engine::WindowSettings placed = window.Placement();
        // X and Y are optional, so they must hold values before the checks below dereference them.
        ASSERT_TRUE(placed.X && placed.Y);
        if (c.Kept)
        {
            EXPECT_EQ(*placed.X, c.X);
        }
        EXPECT_GE(*placed.X, bounds.x) << c.X;
        EXPECT_LE(*placed.X + w, bounds.x + bounds.w) << c.X << ": the whole window is on the display";
        EXPECT_GE(*placed.Y, bounds.y);
        window.Close();
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    engine::Screen::Reset();
}

TEST_F(WindowTest, DrawsEveryFrameIntoTheWindow)
{
    engine::GameObject* cam = m_engine.GetScene().CreateGameObject("Camera");
    cam->GetTransform().SetPosition({0, 0, -4});
    cam->AddComponent<engine::Camera>();
    auto* box = m_engine.GetScene().CreateGameObject("Box")->AddComponent<engine::MeshRenderer>();
    box->SetMaterial(std::make_shared<engine::Material>(engine::Color(1, 0, 0, 1)));
    m_engine.RunFrames(3);
    const engine::RenderStats& stats = m_engine.GetSystem<engine::RenderSystem>().LastStats();
    // Three frames ran but a single box is counted: Frames adds up over the run, while
    // MeshInstances does not grow with it.
    EXPECT_EQ(stats.Frames, 3);
    EXPECT_EQ(stats.MeshInstances, 1);
    EXPECT_GT(stats.DrawCalls, 0);
}

TEST_F(WindowTest, MouseButtonsBecomePointerEventsWithABottomLeftOrigin)
{
    PushMouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20);
    ASSERT_TRUE(m_window.PumpEvents());
    m_engine.RunFrames(1);
    EXPECT_TRUE(engine::Input::GetPointerDown());
    EXPECT_EQ(engine::Input::PointerPosition(), Vector2(10.0f, 160.0f - 20.0f));

    // The second frame holds a left release and a right press. The press must not show up as
    // GetPointerDown, yet it is still in FrameEvents, in push order, under pointer id 1 and at y
    // 160 - 5 = 155.
    PushMouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 30, 150);
    PushMouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 5, 5);
    ASSERT_TRUE(m_window.PumpEvents());
    m_engine.RunFrames(1);
    EXPECT_TRUE(engine::Input::GetPointerUp());
    EXPECT_FALSE(engine::Input::GetPointerDown()) << "the right button is not the primary pointer";
    const auto events = engine::Input::FrameEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].PointerId, 1);
    EXPECT_EQ(events[1].Position, Vector2(5.0f, 155.0f));
}

// Finger 101 takes id 0 and 202 takes 1. Lifting 101 frees 0, so 303 gets 0 and not 2. On the 90
// by 160 window the fractions 0.5 and 0.25 become x 45 and y 160 - 40 = 120, and the top left
// corner becomes (0, 160).
TEST_F(WindowTest, FingersTakeTheLowestFreePointerIds)
{
    PushFinger(SDL_FINGERDOWN, 101, 0.5f, 0.25f);
    PushFinger(SDL_FINGERDOWN, 202, 0.1f, 0.9f);
    PushFinger(SDL_FINGERUP, 101, 0.5f, 0.25f);
    PushFinger(SDL_FINGERDOWN, 303, 0.0f, 0.0f);
    ASSERT_TRUE(m_window.PumpEvents());
    m_engine.RunFrames(1);
    const auto events = engine::Input::FrameEvents();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].PointerId, 0);
    EXPECT_EQ(events[0].Position, Vector2(45.0f, 120.0f));
    EXPECT_EQ(events[1].PointerId, 1);
    EXPECT_EQ(events[2].Type, engine::PointerEventType::Up);
    EXPECT_EQ(events[2].PointerId, 0);
    EXPECT_EQ(events[3].PointerId, 0) << "a freed id is reused";
    EXPECT_EQ(events[3].Position, Vector2(0.0f, 160.0f));
}

TEST_F(WindowTest, LosingFocusPausesAndRegainingItResumes)
{
    auto* probe = m_engine.GetScene().CreateGameObject("Probe")->AddComponent<LifecycleProbe>();
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    // A repeated loss must not be reported twice: the probe expects one blur and one pause.
    // Regaining focus runs the pair the other way round, resume before focus. No frame runs here,
    // so the calls come straight from PumpEvents.
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    ASSERT_TRUE(m_window.PumpEvents());
    EXPECT_FALSE(m_window.HasFocus());
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    ASSERT_TRUE(m_window.PumpEvents());
    EXPECT_TRUE(m_window.HasFocus());
    EXPECT_EQ(probe->Calls, (std::vector<std::string>{"blur", "pause", "resume", "focus"}));
}

TEST_F(WindowTest, ClosingAsksTheEngineToQuitAndEndsTheRun)
{
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    // Run returns the number of frames it ticked. The quit is already queued, so it must be
    // noticed before the first tick, which gives 0.
    EXPECT_EQ(m_window.Run(m_engine), 0);
    EXPECT_TRUE(m_engine.QuitRequested());
}

TEST_F(WindowTest, RunTicksUntilTheEngineQuits)
{
    struct Quitter final : engine::Behaviour
    {
        void Update() override
        {
            // Quits in the middle of the third update; that frame still counts, so Run returns 3.
            if (++Frames == 3)
                engine::Engine::Get().Quit();
        }
        int Frames = 0;
    };
    m_engine.GetScene().CreateGameObject("Quitter")->AddComponent<Quitter>();
    // A high target keeps the waits between frames short. The rate is static, so 60 is set again
    // below for the tests that follow.
    engine::Time::SetTargetFrameRate(1000);
    EXPECT_EQ(m_window.Run(m_engine), 3);
    engine::Time::SetTargetFrameRate(60);
}
