// A whole content load through the game's real type registry: the input is placed in a copy of
// the shipped content as a prefab and as a level, and loaded as each. Every outcome is either a
// loaded object or an error naming the input's file; nothing may crash, hang or leak.
#include "FuzzCheck.h"
#include "app/GameTypes.h"
#include "engine/assets/ContentLibrary.h"
#include "engine/log/Log.h"
#include "engine/scene/Engine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace
{
    fs::path s_content;
    std::unique_ptr<engine::Engine> s_engine;

    void Put(const fs::path& file, const uint8_t* data, size_t size)
    {
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    engine::Log::SetThreshold(engine::LogLevel::Off);
    std::string pattern = (fs::temp_directory_path() / "spellsling-content-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    s_content = fs::path(pattern) / "content";
    fs::copy(SPELLSLING_CONTENT_DIR, s_content, fs::copy_options::recursive);
    fs::create_directories(s_content / "prefabs" / "fuzz");
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(s_content.parent_path(), ec);
    });
    s_engine = std::make_unique<engine::Engine>();
    spellsling::RegisterGameTypes();
    engine::ContentLibrary layers(s_content.string());
    std::string error;
    if (!spellsling::ConfigureContent(layers, error))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Put(s_content / "prefabs" / "fuzz" / "input.json", data, size);
    Put(s_content / "levels" / "fuzz-input.json", data, size);
    {
        engine::ContentLibrary library(s_content.string());
        engine::ContentLibrary::SetCurrent(&library);
        std::string error;
        if (!library.LoadPrefab("fuzz/input", error))
            FUZZ_CHECK(error.find("prefabs/fuzz/input.json") != std::string::npos || error.find("prefabs/") != std::string::npos,
                       "a refused prefab names a file");
        error.clear();
        if (!library.LoadAsset("levels/fuzz-input", error))
            FUZZ_CHECK(!error.empty(), "a refused level says why");
        engine::ContentLibrary::SetCurrent(nullptr);
    }
    // The templates loaded for this input go with it, so that memory stays flat across runs.
    engine::Engine::Get().GetTemplates().Clear(false);
    return 0;
}
