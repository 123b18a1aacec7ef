/*
 * Turns the command line into one set of options, sets up logging and runs a single game session,
 * whose status becomes the program's result. Options are bound to fields of one shared object that
 * parsing fills in, and the validators refuse bad values before a session exists. The parsed
 * subcommand then decides the command name, with play when there is none. A malformed command line
 * ends with status 2, while help and version requests leave through the library's own exit.
 */
#include "app/Program.h"

#include "app/GameSession.h"
#include "app/Options.h"
#include "engine/log/Log.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace spellsling
{
    namespace
    {
        constexpr const char* c_Version = "spellsling 0.1.0";

        /// Longest run that `run --seconds` takes: about eleven days of game time. [Units: s]
        constexpr double c_MaxSeconds = 1.0e6;
        /// Most frames that `run --frames` and `--resume-at` take (the same eleven days at 60 a second).
        constexpr int c_MaxFrames = 60'000'000;
        /// Most levels that `autoplay --levels` plays.
        constexpr int c_MaxLevels = 100'000;

        // A path option given as "" would quietly fall back to a default folder or the current one.
        const CLI::Validator c_NotEmpty(
            [](std::string& value) { return value.empty() ? std::string("must not be empty") : std::string(); },
            "NOT EMPTY", "not empty");

        // The seed as the unsigned 64-bit number it is: no sign, no fraction, no exponent, in range.
        const CLI::Validator c_Seed(
            [](std::string& value) {
                // A validator accepts by returning an empty string; other text is the error
                // message. The digits are checked first because strtoull would take "-1" and wrap
                // it to the largest value. Twenty characters is the length of that largest value,
                // so longer words are refused, even ones padded with zeros.
                const bool digits = !value.empty() && value.size() <= 20 &&
                                    value.find_first_not_of("0123456789") == std::string::npos;
                errno = 0;
                // The conversion is run just for its range check: 99999999999999999999 has 20
                // digits and passes the test above, but sets ERANGE. The number itself is
                // discarded here.
                if (digits)
                    (void)std::strtoull(value.c_str(), nullptr, 10);
                if (!digits || errno == ERANGE)
                    return std::string("must be a whole number from 0 to 18446744073709551615");
                return std::string();
            },
            "0..2^64-1", "seed");

        // A number of seconds that the run can turn into frames: finite, above 0, bounded.
        const CLI::Validator c_Seconds(
            [](std::string& value) {
                char* end = nullptr;
                const double s = std::strtod(value.c_str(), &end);
                // "10s" fails because the s is left over, and "nan" or "inf" because they are not
                // finite. "1e3" is accepted as 1000 seconds.
                if (value.empty() || *end != '\0' || !std::isfinite(s) || s <= 0.0 || s > c_MaxSeconds)
                    return std::string("must be a number of seconds above 0 and at most 1000000");
                return std::string();
            },
            "(0, 1e6]", "seconds");

        // These options are added to the top-level app alone. Because of the fallthrough set
        // there, they also work after a subcommand, as in `spellsling run --seed 7`.
        void AddCommonOptions(CLI::App& cmd, Options& o)
        {
            cmd.add_option("--data-dir", o.DataDir, "Folder of the saved progress, settings and analytics outboxes")
                ->check(c_NotEmpty);
            cmd.add_option("--content", o.ContentDir, "Content folder to play from")->check(c_NotEmpty);
            cmd.add_option("--seed", o.Seed, "Seed of the shared random generator")->check(c_Seed);
            cmd.add_flag("--headless", o.Headless, "Run without a window, on the virtual clock");
            cmd.add_option("--events", o.EventsFile, "Write observable events as JSON lines to FILE")->check(c_NotEmpty);
            cmd.add_option("--log-level", o.LogLevel, "debug, info, warning, error or off")
                ->check(CLI::IsMember({"debug", "info", "warning", "error", "off"}));
            // Size and safe area are stored as plain text without a format check at this point, so
            // a malformed value is not a command-line error here.
            cmd.add_option("--size", o.Size, "Screen size WxH in pixels");
            cmd.add_option("--safe-area", o.SafeArea, "Safe area x,y,w,h in pixels");
            cmd.add_option("--analytics-fail", o.AnalyticsFail, "Make an analytics client fail to start")
                ->check(CLI::IsMember({"facebook_analytics", "firebase_analytics"}));
        }
    }

    int RunProgram(int argc, char** argv)
    {
        // The parser keeps references to these fields, so the object must live at least until
        // parsing is done.
        Options o;
        CLI::App app{"Spellsling: throw spells at ragdoll enemies across a chain of arenas."};
        app.set_version_flag("--version", c_Version);
        // No subcommand is allowed and means play; two are an error.
        app.require_subcommand(0, 1);
        // Must come before the subcommands are added, because they take this setting over from the
        // app when they are created.
        app.fallthrough();
        AddCommonOptions(app, o);

        CLI::App* play = app.add_subcommand("play", "Play the game in a window (the default)");
        // Developer views: markers on the gizmo objects, the frame-time display.
        for (CLI::App* cmd : {&app, play})
        {
            // Both the app and `play` set the same fields, so `spellsling --fps` and `spellsling
            // play --fps` do the same.
            cmd->add_flag("--gizmos", o.Gizmos, "Draw the developer markers (gizmos)");
            cmd->add_flag("--fps", o.Fps, "Show the frame-time display");
        }
        CLI::App* run = app.add_subcommand("run", "Run the main scene without input");
        // The option is kept in a variable so that `--seconds` can exclude it: giving both is a
        // parse error. When neither is given, both fields stay unset.
        auto* frames = run->add_option("--frames", o.Frames, "Number of frames to run")->check(CLI::Range(1, c_MaxFrames));
        run->add_option("--seconds", o.Seconds, "Seconds of game time to run")->check(c_Seconds)->excludes(frames);
        run->add_option("--script", o.ScriptFile, "Input script to replay")->check(CLI::ExistingFile);
        run->add_option("--resume-at", o.ResumeAt, "Pause and resume the application at this frame")
            ->check(CLI::Range(1, c_MaxFrames));
        CLI::App* autoplay = app.add_subcommand("autoplay", "Let the bot play levels through the real input paths");
        autoplay->add_option("--levels", o.Levels, "Number of levels to play")->check(CLI::Range(1, c_MaxLevels));
        autoplay->add_option("--policy", o.Policy, "win, lose or random")
            ->check(CLI::IsMember({"win", "lose", "random"}));
        autoplay->add_flag("--settings", o.VisitSettings, "Open and close the settings once in every level");
        // Shares its field with the script option of `run`. The two cannot clash, since at most
        // one subcommand is parsed. The check asks just whether the file exists; its steps are not
        // read here.
        autoplay->add_option("--script", o.ScriptFile, "Input script to replay")->check(CLI::ExistingFile);
        CLI::App* shot = app.add_subcommand("shot", "Render one screen offscreen to a PNG file");
        shot->add_option("--state", o.State, "menu, game, success or failed")
            ->check(CLI::IsMember({"menu", "game", "success", "failed"}));
        shot->add_option("--out", o.Out, "PNG file to write")->required()->check(c_NotEmpty);
        shot->add_flag("--gizmos", o.Gizmos, "Draw the developer markers (gizmos)");
        shot->add_flag("--fps", o.Fps, "Show the frame-time display");
        CLI::App* icons = app.add_subcommand("icons", "Render icon pictures of the models");
        // Uses the same field as the output of `shot`, but as a folder instead of a file. Each
        // `required` applies when its own subcommand is given.
        icons->add_option("--out", o.Out, "Folder for the PNG files")->required()->check(c_NotEmpty);
        CLI::App* validate = app.add_subcommand("validate", "Check every content file (its limits: content/README.md)");
        // A name without dashes makes this a positional argument, as in `spellsling validate DIR`.
        // Left out, the field stays empty.
        validate->add_option("dir", o.ValidateDir, "Content folder to check (default: the game's)")->check(c_NotEmpty);

        try
        {
            app.parse(argc, argv);
        }
        catch (const CLI::CallForHelp& e)
        {
            // Help and version requests arrive as exceptions derived from ParseError, so they have
            // to be caught before it; otherwise they would be printed as errors and return 2.
            // `exit` prints the requested text and gives the status.
            return app.exit(e);
        }
        catch (const CLI::CallForVersion& e)
        {
            return app.exit(e);
        }
        catch (const CLI::ParseError& e)
        {
            // One line for what is wrong and one for where to look: the whole help would bury it.
            std::fprintf(stderr, "spellsling: error: %s\n", e.what());
            std::fprintf(stderr, "Usage: spellsling [COMMAND] [OPTIONS]; 'spellsling --help' lists them\n");
            return 2;
        }

        // At most one of these can be true, so the order of the tests does not matter.
        if (run->parsed())
            o.Command = "run";
        else if (autoplay->parsed())
            o.Command = "autoplay";
        else if (shot->parsed())
            o.Command = "shot";
        else if (icons->parsed())
            o.Command = "icons";
        else if (validate->parsed())
            o.Command = "validate";
        else
            o.Command = "play";
        (void)play;

        // The name has passed the option's check or is the default "info" by now, so the result of
        // `ParseLevel` is not examined.
        engine::LogLevel level = engine::LogLevel::Info;
        engine::Log::ParseLevel(o.LogLevel, level);
        // The threshold and the console sink are set before the session is built, so messages from
        // its constructor onwards follow the chosen level.
        engine::Log::SetThreshold(level);
        engine::Log::AddConsoleSink();

        // The session takes its own copy of the options. It is destroyed when this function
        // returns, after `Run` has produced the status, so its clean-up is done before the caller
        // continues.
        GameSession session(o);
        return session.Run();
    }
}
