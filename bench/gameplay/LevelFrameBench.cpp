// One offscreen frame of a real level at 540 x 960, drawn and read back as `shot` does: the game
// booted on its main scene, in "game" at the first shoot point. Plain (no shadow, one sample per
// pixel: the look before shadows and smooth edges), finished (the sun's shadow map and four
// samples) and shadows with two samples run in one program, so their ratios are measured on the
// same machine at the same moment; each reports its draw calls and the heap allocations of a warm
// frame. Under callgrind with LP_NUM_THREADS=0 the frames' instruction counts are steady where
// times on a busy machine are not.

#include "AllocationCounter.h"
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

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
    /// Frames drawn before the timed ones. [Default: 4]
    constexpr int c_WarmFrames = 4;

    void BM_LevelFrameOffscreen(benchmark::State& state)
    {
        const bool shadows = state.range(0) != 0;
        const int samples = static_cast<int>(state.range(1));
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
            renderer.SetShadowsEnabled(shadows);
            renderer.SetSamples(samples);
            engine.RunFrames(30, 1.0f / 60.0f);
            Vexa::Core::StateManager::Instance()->ChangeState("game");
            // The blend to the eye's camera is over; the enemies have started walking.
            engine.RunFrames(60, 1.0f / 60.0f);
            engine::RenderTexture target(540, 960);
            engine::PixelBuffer pixels;
            // Warm: the frames before the timed ones have made the device's and the frame's room,
            // and the software driver has built its variants of the programs (some only a few
            // frames in), so the timed frames are the steady ones.
            for (int frame = 0; frame < c_WarmFrames; ++frame)
            {
                if (!renderer.RenderScene(target, error))
                {
                    state.SkipWithError(error.c_str());
                    engine::Prefs::SetStore(nullptr);
                    engine::ContentLibrary::SetCurrent(nullptr);
                    return;
                }
                target.ReadPixels(pixels);
            }
            spellsling::testkit::AllocationCounter::Start();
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
            const long allocations = spellsling::testkit::AllocationCounter::Stop();
            state.counters["allocations_per_frame"] =
                static_cast<double>(allocations) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
            state.counters["draw_calls"] = renderer.LastStats().DrawCalls;
            state.counters["meshes"] = renderer.LastStats().MeshInstances;
            state.counters["samples"] = renderer.Samples();
            engine::Prefs::SetStore(nullptr);
            engine::ContentLibrary::SetCurrent(nullptr);
        }
        engine::Screen::Reset();
        std::filesystem::remove_all(data);
    }
    // Plain; finished as the game draws (shadows, four samples); shadows with two samples.
    BENCHMARK(BM_LevelFrameOffscreen)
        ->ArgNames({"shadows", "samples"})
        ->Args({0, 1})
        ->Args({1, 4})
        ->Args({1, 2})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}
