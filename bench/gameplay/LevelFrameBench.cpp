// One offscreen frame of a real level at 540 x 960, drawn and read back as `shot` does: the game
// booted on its main scene, in "game" at the first shoot point. Plain (no shadow, one sample per
// pixel: the look before shadows and smooth edges) and finished (the sun's shadow map and four
// samples) run in one program, so their ratio is measured on the same machine at the same moment.

#include "app/GameTypes.h"
#include "core/StateManager.h"
#include "engine/assets/ContentLibrary.h"
#include "engine/math/Random.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/PixelBuffer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Screen.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace
{
    void BM_LevelFrameOffscreen(benchmark::State& state)
    {
        const bool finished = state.range(0) != 0;
        const std::filesystem::path data = std::filesystem::temp_directory_path() / "spellsling-level-frame-bench";
        std::filesystem::create_directories(data);
        engine::Screen::Reset();
        engine::Screen::SetSize(540, 960);
        {
            engine::Engine engine;
            spellsling::RegisterGameTypes();
            engine::ContentLibrary content(SPELLSLING_CONTENT_DIR);
            engine::ContentLibrary::SetCurrent(&content);
            std::string error;
            if (!spellsling::ConfigureContent(content, error))
            {
                state.SkipWithError(error.c_str());
                return;
            }
            auto store = std::make_unique<engine::PreferenceStore>(engine::PreferenceStore::Open(data));
            engine::Prefs::SetStore(store.get());
            engine::Random::InitState(7);
            spellsling::SessionSettings settings;
            settings.DataDir = data.string();
            spellsling::ConfigureSession(settings);
            auto& renderer = engine.GetSystem<engine::RenderSystem>();
            if (!content.LoadScene("main", error) || !renderer.StartOffscreen(error))
            {
                state.SkipWithError(error.c_str());
                engine::Prefs::SetStore(nullptr);
                engine::ContentLibrary::SetCurrent(nullptr);
                return;
            }
            renderer.SetShadowsEnabled(finished);
            renderer.SetSamples(finished ? 4 : 1);
            engine.RunFrames(30, 1.0f / 60.0f);
            Vexa::Core::StateManager::Instance()->ChangeState("game");
            // The blend to the eye's camera is over; the enemies have started walking.
            engine.RunFrames(60, 1.0f / 60.0f);
            engine::RenderTexture target(540, 960);
            engine::PixelBuffer pixels;
            for (auto _ : state)
            {
                if (!renderer.RenderScene(target, error))
                {
                    state.SkipWithError(error.c_str());
                    break;
                }
                target.ReadPixels(pixels);
                benchmark::DoNotOptimize(pixels.Rgba.data());
            }
            state.counters["draw_calls"] = renderer.LastStats().DrawCalls;
            state.counters["meshes"] = renderer.LastStats().MeshInstances;
            state.counters["samples"] = renderer.Samples();
            engine::Prefs::SetStore(nullptr);
            engine::ContentLibrary::SetCurrent(nullptr);
        }
        engine::Screen::Reset();
        std::filesystem::remove_all(data);
    }
    BENCHMARK(BM_LevelFrameOffscreen)->ArgName("finished")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}
