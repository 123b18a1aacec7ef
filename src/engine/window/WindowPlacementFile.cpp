/*
 * Keeps the window's size, place and fullscreen state between runs in a small JSON file.
 * DefaultPath picks the location from the environment, Load checks the file into a WindowSettings,
 * and Save writes one back. Load gathers and checks each value in locals first and touches the
 * caller's settings only at the end, so a refused file leaves them as they were. Both report
 * failure by returning false; nothing is shared between calls.
 */
#include "engine/window/WindowPlacementFile.h"

#include "engine/log/Log.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace engine
{
    namespace
    {
        // Larger than any desktop today; a size beyond it is a damaged file, not a screen.
        constexpr int c_LargestSide = 16384;
        // Used with both signs, because a corner can lie left of or above the desktop's origin.
        constexpr int c_FarthestPlace = 65536;

        /// An integer field in [lo, hi], or an error naming it.
        std::optional<int> ReadInt(const nlohmann::json& doc, const char* field, int lo, int hi, std::string& error)
        {
            const auto it = doc.find(field);
            if (it == doc.end())
            {
                error = std::string("\"") + field + "\" is missing";
                return std::nullopt;
            }
            // A JSON 540.0 is stored as a float and is refused even though it is whole. Reading 64
            // bits lets the range be tested before the value is narrowed to int.
            if (!it->is_number_integer() || it->get<int64_t>() < lo || it->get<int64_t>() > hi)
            {
                error = std::string("\"") + field + "\" must be a whole number from " + std::to_string(lo) + " to " +
                        std::to_string(hi) + ", not " + it->dump();
                return std::nullopt;
            }
            return static_cast<int>(it->get<int64_t>());
        }
    }

    fs::path WindowPlacementFile::DefaultPath()
    {
        if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
            return fs::path(xdg) / "spellsling" / "window.json";
        if (const char* home = std::getenv("HOME"); home && *home)
            return fs::path(home) / ".config" / "spellsling" / "window.json";
        // Load and Save both answer an empty path with a quiet false, so the result can be passed
        // on unchecked.
        return {};
    }

    bool WindowPlacementFile::Load(const fs::path& path, WindowSettings& settings)
    {
        std::error_code ec;
        // With an error code exists() does not throw; a path that cannot be examined counts as
        // missing.
        if (path.empty() || !fs::exists(path, ec))
            return false;
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const auto warn = [&](const std::string& what) {
            Log::Warning("[Window] " + path.string() + ": " + what + "; the window opens at its default size");
            return false;
        };
        // Copying through rdbuf() leaves the state bits of `in` alone, so this catches a failed
        // open. An empty file gets past it and is reported as not JSON.
        if (!in.good() && !in.eof())
            return warn("cannot be read");
        // The final false turns exceptions off: bad text gives a discarded value instead of a
        // throw.
        const nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
        if (doc.is_discarded())
            return warn("is not JSON");
        if (!doc.is_object())
            return warn("must hold one object");
        std::string error;
        const std::optional<int> width = ReadInt(doc, "width", 1, c_LargestSide, error);
        // Height is read only after a good width, so `error` keeps the first fault: width 0 gives
        // "must be a whole number from 1 to 16384, not 0".
        const std::optional<int> height = width ? ReadInt(doc, "height", 1, c_LargestSide, error) : std::nullopt;
        if (!width || !height)
            return warn(error);
        std::optional<int> x, y;
        // The place is a pair: a file with x alone is refused because "y" is missing.
        if (doc.contains("x") || doc.contains("y"))
        {
            x = ReadInt(doc, "x", -c_FarthestPlace, c_FarthestPlace, error);
            y = x ? ReadInt(doc, "y", -c_FarthestPlace, c_FarthestPlace, error) : std::nullopt;
            if (!x || !y)
                return warn(error);
        }
        bool fullscreen = false;
        if (const auto it = doc.find("fullscreen"); it != doc.end())
        {
            if (!it->is_boolean())
                return warn("\"fullscreen\" must be true or false, not " + it->dump());
            fullscreen = it->get<bool>();
        }
        settings.Width = *width;
        settings.Height = *height;
        // Without a place in the file this clears any earlier one, which centres the window.
        settings.X = x;
        settings.Y = y;
        settings.Fullscreen = fullscreen;
        return true;
    }

    bool WindowPlacementFile::Save(const fs::path& path, const WindowSettings& placement)
    {
        if (path.empty())
            return false;
        nlohmann::json doc = {{"width", placement.Width}, {"height", placement.Height}, {"fullscreen", placement.Fullscreen}};
        // Half a place is dropped, since Load would refuse the whole file for it.
        if (placement.X && placement.Y)
        {
            doc["x"] = *placement.X;
            doc["y"] = *placement.Y;
        }
        std::error_code ec;
        // The error is not examined here; if the folder is missing, opening the temporary file
        // fails and is reported below.
        fs::create_directories(path.parent_path(), ec);
        const fs::path temporary = path.string() + ".tmp";
        {
            // The inner scope closes the stream before the file is renamed.
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << doc.dump(2) << '\n';
            if (!out)
            {
                Log::Warning("[Window] " + path.string() + " cannot be written; the window's size and place are not kept");
                fs::remove(temporary, ec);
                return false;
            }
        }
        fs::rename(temporary, path, ec);
        if (ec)
        {
            // The message is built before the removal, which overwrites `ec`.
            Log::Warning("[Window] " + path.string() + " cannot be written (" + ec.message() +
                         "); the window's size and place are not kept");
            fs::remove(temporary, ec);
            return false;
        }
        return true;
    }
}
