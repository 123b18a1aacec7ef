#pragma once

#include "engine/ui/Rect.h"
#include "engine/ui/ScreenOrientation.h"

#include <string>
#include <string_view>

namespace engine
{
    /// The screen the game draws on: its size in pixels, the safe area (the part not covered by
    /// notches or rounded corners, bottom-left origin) and the orientation. The window or the command
    /// line (`--size WxH`, `--safe-area x,y,w,h`) sets them; tests set them directly.
    ///
    /// Until a safe area is set it follows the whole screen; until an orientation is set it follows
    /// the size (portrait when the screen is at least as tall as it is wide).
    class Screen
    {
    public:
        /// Default size of a headless run: a 9:16 phone. [Units: px] [Default: 1080 x 1920]
        static constexpr int c_DefaultWidth = 1080;
        static constexpr int c_DefaultHeight = 1920;

        static int Width();
        static int Height();
        static Rect SafeArea();
        static ScreenOrientation Orientation();

        static void SetSize(int width, int height);
        /// Fixes the safe area (pixels, bottom-left origin).
        static void SetSafeArea(const Rect& area);
        /// Lets the safe area follow the whole screen again.
        static void ClearSafeArea();
        /// Fixes the orientation.
        static void SetOrientation(ScreenOrientation orientation);
        /// Lets the orientation follow the size again.
        static void ClearOrientation();
        /// Back to the defaults (a new run or test).
        static void Reset();

        /// Parses "WxH" (positive integers). False with `error` naming the option on bad input.
        [[nodiscard]] static bool ParseSize(std::string_view text, int& width, int& height, std::string& error);
        /// Parses "x,y,w,h" (numbers, w and h not negative). False with `error` on bad input.
        [[nodiscard]] static bool ParseSafeArea(std::string_view text, Rect& area, std::string& error);
    };
}
