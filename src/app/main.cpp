/*
 * Hands the command-line arguments to `RunProgram` and returns its process status.
 */
#include "app/Program.h"

int main(int argc, char** argv)
{
    return spellsling::RunProgram(argc, argv);
}
