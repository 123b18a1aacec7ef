#pragma once

namespace spellsling
{
    /// The `spellsling` command line: parses the arguments, runs the chosen subcommand and returns
    /// the process status (0 success, 1 failure at run time, 2 bad command line or bad content).
    int RunProgram(int argc, char** argv);
}
