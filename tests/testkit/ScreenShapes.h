#pragma once

// The window and phone shapes the game must lay out on, shared by the screen layout and the camera
// view tests so that both hold on the same shapes.

#include "engine/ui/Rect.h"
#include "engine/ui/Screen.h"

#include <optional>
#include <ostream>

namespace testkit
{
    /// A screen size and, for a phone with a notch, the safe area it reports.
    struct ScreenShape
    {
        const char* Name;
        int Width;
        int Height;
        std::optional<engine::Rect> SafeArea;

        /// Makes this the screen of the run.
        void Apply() const
        {
            engine::Screen::SetSize(Width, Height);
            if (SafeArea)
                engine::Screen::SetSafeArea(*SafeArea);
        }
    };

    inline void PrintTo(const ScreenShape& s, std::ostream* os) { *os << s.Name; }

    // A phone 1170 x 2532 takes its notch (141 px at the top) and home bar (102 px at the bottom) out
    // of the safe area. 360 x 480 is the smallest game window.
    inline const ScreenShape c_Phone{"Phone1080x1920", 1080, 1920, std::nullopt};
    inline const ScreenShape c_NotchedPhone{"NotchedPhone1170x2532", 1170, 2532, engine::Rect(0, 102, 1170, 2532 - 141 - 102)};
    inline const ScreenShape c_Desktop{"Desktop1920x1080", 1920, 1080, std::nullopt};
    inline const ScreenShape c_Ultrawide{"Ultrawide2560x1080", 2560, 1080, std::nullopt};
    inline const ScreenShape c_SmallestWindow{"SmallestWindow360x480", 360, 480, std::nullopt};
    inline const ScreenShape c_DefaultWindow{"Window540x960", 540, 960, std::nullopt};
}
