#pragma once

namespace engine
{
    /// The clock an animator runs on: game time (stops at time scale 0) or real time (a pop-up that
    /// opens while the game is paused).
    enum class AnimatorUpdateMode
    {
        Normal,
        UnscaledTime,
    };
}
