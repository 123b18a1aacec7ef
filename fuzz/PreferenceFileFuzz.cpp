// The preference store opening a damaged `prefs.sqlite`: whatever the bytes, it opens (from the
// file, read-only, moved aside or in memory), every read returns, and a write is read back.
#include "FuzzCheck.h"
#include "engine/log/Log.h"
#include "engine/prefs/PreferenceStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace
{
    // Shared by every input of the process: created once at start-up, emptied before each input
    // and removed at exit.
    fs::path s_folder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    engine::Log::SetThreshold(engine::LogLevel::Off);
    // mkdtemp writes the generated name over the six X characters, so the path is kept only after
    // the call.
    std::string pattern = (fs::temp_directory_path() / "spellsling-prefs-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    s_folder = pattern;
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(s_folder, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::error_code ec;
    // Whatever an earlier input left behind goes first, so the outcome depends on this input's
    // bytes alone.
    for (const auto& entry : fs::directory_iterator(s_folder, ec))
        fs::remove_all(entry.path(), ec);
    // The stream is a temporary, closed at the end of this statement, so the bytes are written out
    // before the store opens the file.
    std::ofstream(s_folder / "prefs.sqlite", std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                                       static_cast<std::streamsize>(size));
    {
        // The inner block destroys the store before the next input clears the folder.
        engine::PreferenceStore store = engine::PreferenceStore::Open(s_folder);
        (void)store.GetInt("Level", 1);
        (void)store.GetFloat("Volume", 1.0f);
        (void)store.GetString("v");
        (void)store.TypeOf("HapticsEnabled");
        // The value written differs from the fallback of 1, so a lost write cannot pass the check
        // as a default.
        store.SetInt("Level", 8);
        FUZZ_CHECK(store.GetInt("Level", 1) == 8, "a write is read back");
        FUZZ_CHECK(!store.IsUnreadable("Level"), "a written key is readable");
    }
    return 0;
}
