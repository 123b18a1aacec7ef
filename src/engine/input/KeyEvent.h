#pragma once

namespace engine
{
    /// The keys the game listens to. Others arrive as `Unknown` and are dropped by the window.
    enum class Key
    {
        Unknown,
        Escape,
        Return,
        Space,
        F11,
        Q,
    };

    /// One key press or release as the application hands it over, with the modifiers held.
    struct KeyEvent
    {
        Key Code = Key::Unknown;
        bool Down = true;
        /// True for the presses the system repeats while a key is held.
        bool Repeat = false;
        bool Ctrl = false;
        bool Alt = false;
    };

    /// The buttons of a game controller the game uses, by position (south is A on most pads).
    enum class GamepadButton
    {
        South,
        East,
        Start,
        Back,
    };

    /// One game controller button press or release.
    struct GamepadButtonEvent
    {
        GamepadButton Button = GamepadButton::South;
        bool Down = true;
    };
}
