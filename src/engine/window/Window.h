#pragma once

#include "engine/window/WindowSettings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine
{
    class Engine;

    /// The game's window for `spellsling play`: an SDL2 window with an OpenGL 3.3 core context that
    /// the renderer draws into, and the platform event pump.
    ///
    /// Events: mouse buttons, mouse motion while a button is held, and touches become pointer
    /// events for `Input` (pixels of the drawable, bottom-left origin; the mouse is pointer 0,
    /// fingers take ids in the order they touch, reusing freed ones). Focus lost sends
    /// `SendApplicationFocus(false)` then `SendApplicationPause(true)`; focus regained the reverse
    /// order with `true`/`false`; the same pause and resume come from a mobile app going to and
    /// from the background, and from minimising the window. A resize updates `Screen`. Closing the
    /// window, or Ctrl+Q, asks the engine to quit.
    ///
    /// Keys: F11 and Alt+Enter switch desktop fullscreen on and off; Escape, Enter and Space go to
    /// `Input` as key events. Game controllers are opened as they are plugged in and closed as they
    /// are pulled out (the haptics backend is told each time); their buttons and left stick go to
    /// `Input`. While minimised the loop runs at `WindowSettings::MinimisedFrameRate`.
    class Window
    {
    public:
        Window();
        ~Window();
        Window(const Window&) = delete;
        Window& operator=(const Window&) = delete;

        /// Opens the window, starts the renderer's window backend and sets `Screen` to the drawable
        /// size. False with `error` when SDL, the window or the GL context cannot be had.
        [[nodiscard]] bool Open(const WindowSettings& settings, std::string& error);
        /// Hands the renderer back to the null backend and closes the window.
        void Close();
        bool IsOpen() const;

        /// Handles every pending platform event. False once the window was asked to close.
        bool PumpEvents();
        /// Runs the engine until it quits or the window closes: events, one frame of measured real
        /// time, then a wait that holds `Time::TargetFrameRate()` (when vsync does not already).
        /// Returns the number of frames run. `afterFirstFrame` runs once the first frame is shown.
        int64_t Run(Engine& engine, const std::function<void()>& afterFirstFrame = {});

        /// Drawable size. [Units: px]
        int DrawableWidth() const;
        int DrawableHeight() const;
        /// Whether the window has input focus (the application is not paused).
        bool HasFocus() const;
        bool IsMinimised() const;

        bool IsFullscreen() const;
        /// Switches desktop fullscreen on or off (F11, Alt+Enter).
        void SetFullscreen(bool fullscreen);

        /// Where the window stands when not fullscreen, and whether it is fullscreen now: what a
        /// next run reopens with. Sizes are the client area in window points.
        WindowSettings Placement() const;

        /// The real time one frame of `Run` takes at most, from the asked frame rate or, while
        /// minimised, the minimised one; 0 for no limit. [Units: s]
        double FrameBudget() const;

    private:
        struct Impl;
        std::unique_ptr<Impl> m_impl;
    };
}
