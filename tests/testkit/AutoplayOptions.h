#pragma once

#include "app/Options.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace spellsling::testkit
{
    /// The program's `autoplay`, headless and quiet, playing `levels` levels by `policy` on the
    /// bot's seed 7 from a fresh store in `dataDir`. SPELLSLING_BENCH_CONTENT=DIR plays from
    /// another content folder (to compare two builds on the same levels).
    inline Options AutoplayOptions(int levels, const std::string& policy, const std::filesystem::path& dataDir)
    {
        Options options;
        options.Headless = true;
        options.LogLevel = "warning";
        if (const char* content = std::getenv("SPELLSLING_BENCH_CONTENT"))
            options.ContentDir = content;
        options.Command = "autoplay";
        options.Levels = levels;
        options.Policy = policy;
        options.Seed = 7;
        options.DataDir = dataDir.string();
        return options;
    }
}
