#pragma once

#include "engine/window/WindowSettings.h"

#include <filesystem>
#include <string>

namespace engine
{
    /// The window's own settings between runs: its size, its place on the desktop and whether it was
    /// fullscreen, in a small JSON file of the user's configuration folder. They belong to this
    /// computer's desktop, not to the player's progress, so they stay out of the preference store.
    ///
    /// The file: `{"width": 540, "height": 960, "x": 100, "y": 80, "fullscreen": false}`; x and y
    /// may be left out (the window is then centred).
    class WindowPlacementFile
    {
    public:
        /// `$XDG_CONFIG_HOME/spellsling/window.json`, else `~/.config/spellsling/window.json`; empty
        /// when neither variable is set.
        static std::filesystem::path DefaultPath();

        /// Reads the file into the size, place and fullscreen of `settings`. A missing file changes
        /// nothing and says nothing; a broken one changes nothing and logs one warning naming the
        /// file and what is wrong with it. True when the file was read.
        static bool Load(const std::filesystem::path& path, WindowSettings& settings);
        /// Writes the size, place and fullscreen of `placement` (the folder is made when missing),
        /// through a temporary file so a crash never leaves half of one. False with a warning when it
        /// cannot be written.
        static bool Save(const std::filesystem::path& path, const WindowSettings& placement);
    };
}
