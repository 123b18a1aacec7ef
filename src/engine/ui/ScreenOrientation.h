#pragma once

namespace engine
{
    /// How the device is held. The numbers are those the game stores and compares.
    enum class ScreenOrientation
    {
        Unknown = 0,
        Portrait = 1,
        PortraitUpsideDown = 2,
        LandscapeLeft = 3,
        LandscapeRight = 4,
        AutoRotation = 5,
    };
}
