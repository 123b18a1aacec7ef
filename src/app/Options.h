#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace spellsling
{
    /// Everything the command line can set, with the defaults of a plain `spellsling` start.
    struct Options
    {
        std::string Command = "play";
        std::string DataDir;       // empty: $XDG_DATA_HOME/spellsling or ~/.local/share/spellsling
        std::string ContentDir;    // empty: the installed or source content folder
        std::optional<uint64_t> Seed;
        bool Headless = false;
        std::string EventsFile;
        std::string LogLevel = "info";
        std::optional<int> Frames;
        std::optional<double> Seconds;
        std::optional<int> ResumeAt;      // headless: pause and resume the application at this frame
        std::string ValidateDir;
        std::string Size;          // WxH; empty: 540x960 for a window and a shot, 1080x1920 headless
        std::string SafeArea;
        std::string AnalyticsFail;
        // autoplay
        int Levels = 1;
        std::string Policy = "win";
        bool VisitSettings = false;   // open and close the settings once in every level
        std::string ScriptFile;
        // shot / icons
        std::string State = "menu";
        std::string Out;
        // developer views (play, shot)
        bool Gizmos = false;
        bool Fps = false;
    };
}
