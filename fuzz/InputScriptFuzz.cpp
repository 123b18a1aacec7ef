// The input-script parser on any text: a refusal names the script and the line; an accepted
// script holds only steps the engine can replay (frames in range and in order, finite positions,
// pointer ids 0 to 9).
#include "FuzzCheck.h"
#include "app/InputScript.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    spellsling::InputScript script;
    std::string error;
    if (!script.Parse(text, "fuzz.txt", error))
    {
        FUZZ_CHECK(error.rfind("fuzz.txt:", 0) == 0, "a refusal names the script and the line");
        FUZZ_CHECK(error.size() < 300, "a refusal is one short line");
        return 0;
    }
    int64_t last = 0;
    for (const auto& step : script.Steps())
    {
        FUZZ_CHECK(step.Frame >= 1 && step.Frame <= spellsling::InputScript::c_MaxFrame + 1, "frames are in range");
        FUZZ_CHECK(step.Frame >= last, "steps are in frame order");
        FUZZ_CHECK(std::isfinite(step.X) && std::isfinite(step.Y), "positions are finite");
        FUZZ_CHECK(step.Pointer >= 0 && step.Pointer <= 9, "pointer ids are 0 to 9");
        last = step.Frame;
    }
    return 0;
}
