#pragma once

#include <optional>
#include <string>

namespace engine
{
    /// How the game window opens. The default is a 9:16 portrait window that a desktop screen holds.
    struct WindowSettings
    {
        std::string Title = "Spellsling";
        /// Client area. [Units: px] [Default: 540 x 960]
        int Width = 540;
        int Height = 960;
        /// Smallest client area the player can drag the window to: below it the smallest text of
        /// the screens (scaled by the shorter side) grows unreadable. A larger size asked for opens
        /// at the minimum. [Units: px] [Default: 360 x 480]
        int MinWidth = 360;
        int MinHeight = 480;
        /// Top-left corner of the window on the desktop; none centres it. [Units: px]
        std::optional<int> X;
        std::optional<int> Y;
        /// Opens covering the desktop (borderless, at the desktop's own resolution). [Default: false]
        bool Fullscreen = false;
        /// Frames a second while the window is minimised: enough to finish fades, little work.
        /// [Default: 5]
        int MinimisedFrameRate = 5;
        /// Wait for the display's refresh when showing a frame. [Default: true]
        bool VSync = true;
        /// [Default: true]
        bool Resizable = true;
        /// PNG picture the desktop shows for the window (title bar, task switcher); empty for none.
        std::string IconFile;
        /// SDL video driver to use ("offscreen" for tests without a display); empty for SDL's choice.
        std::string VideoDriver;
    };
}
