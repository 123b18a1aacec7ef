// One frame of a busy arena: 500 boxes and 1000 particles at 540 x 960, offscreen (drawn and read
// back, as a screenshot is) and on the null backend (the CPU gathering alone). The offscreen frame
// runs twice in one run: plain (no shadow, one sample per pixel: the look before shadows and smooth
// edges) and finished (the sun's shadow map and four samples), so that their ratio is measured on
// the same machine at the same moment.

#include "engine/math/Math.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PixelBuffer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/SkyMaterial.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Screen.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    constexpr int c_Width = 540;
    constexpr int c_Height = 960;
    constexpr int c_Boxes = 500;
    constexpr int c_Particles = 1000;

    /// The scene: a camera above a field of coloured boxes, a sun, a sky and a particle cloud.
    void BuildArena(engine::Engine& engine)
    {
        engine::Scene& scene = engine.GetScene();
        engine::GameObject* cam = scene.CreateGameObject("Camera");
        // High and steep enough for a portrait view to hold the whole field.
        cam->GetTransform().SetPosition({0, 40, -22});
        cam->GetTransform().SetEulerAngles({55, 0, 0});
        cam->AddComponent<engine::Camera>();
        engine::GameObject* sun = scene.CreateGameObject("Sun");
        sun->GetTransform().SetEulerAngles({50, -30, 0});
        sun->AddComponent<engine::Light>();
        engine::RenderSettings::SetSkybox(std::make_shared<engine::SkyMaterial>());

        std::vector<std::shared_ptr<engine::Material>> materials;
        for (int i = 0; i < 8; ++i)
            materials.push_back(std::make_shared<engine::Material>(engine::Color(0.2f + 0.1f * i, 0.8f - 0.08f * i, 0.4f, 1.0f)));
        for (int i = 0; i < c_Boxes; ++i)
        {
            engine::GameObject* go = scene.CreateGameObject("Box");
            go->GetTransform().SetPosition({static_cast<float>(i % 25) * 1.2f - 15.0f, 0.0f, static_cast<float>(i / 25) * 1.5f});
            go->GetTransform().SetEulerAngles({0.0f, static_cast<float>(i * 17 % 360), 0.0f});
            auto* r = go->AddComponent<engine::MeshRenderer>();
            r->SetMaterial(materials[static_cast<size_t>(i) % materials.size()]);
        }
        engine.GetSystem<engine::RenderSystem>().AddParticleSource([](std::vector<engine::ParticleQuad>& out) {
            for (int i = 0; i < c_Particles; ++i)
            {
                const float a = static_cast<float>(i) * 0.37f;
                out.push_back({engine::Vector3(std::cos(a) * (2.0f + i * 0.01f), 1.0f + (i % 50) * 0.08f, 8.0f + std::sin(a) * 4.0f),
                               0.25f, engine::Color(1.0f, 0.6f, 0.2f, 0.8f)});
            }
        });
        engine.RunFrames(1);
    }

    void BM_OffscreenFrameWithReadBack(benchmark::State& state)
    {
        engine::Screen::SetSize(c_Width, c_Height);
        engine::Engine engine;
        std::string error;
        if (!engine.GetSystem<engine::RenderSystem>().StartOffscreen(error))
        {
            state.SkipWithError(error.c_str());
            return;
        }
        const bool finished = state.range(0) == 1;
        engine.GetSystem<engine::RenderSystem>().SetShadowsEnabled(finished || state.range(0) == 2);
        engine.GetSystem<engine::RenderSystem>().SetSamples(finished || state.range(0) == 3 ? 4 : 1);
        BuildArena(engine);
        engine::RenderTexture target(c_Width, c_Height);
        engine::PixelBuffer pixels;
        for (auto _ : state)
        {
            if (!engine.GetSystem<engine::RenderSystem>().RenderScene(target, error))
            {
                state.SkipWithError(error.c_str());
                break;
            }
            // Reading back waits for the GPU, so the time covers the whole frame.
            target.ReadPixels(pixels);
            benchmark::DoNotOptimize(pixels.Rgba.data());
        }
        const engine::RenderStats& stats = engine.GetSystem<engine::RenderSystem>().LastStats();
        state.counters["meshes"] = stats.MeshInstances;
        state.counters["particles"] = stats.Particles;
        state.counters["draw_calls"] = stats.DrawCalls;
        state.counters["samples"] = engine.GetSystem<engine::RenderSystem>().Samples();
    }
    BENCHMARK(BM_OffscreenFrameWithReadBack)->ArgName("finished")->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

    void BM_NullBackendGather(benchmark::State& state)
    {
        engine::Screen::SetSize(c_Width, c_Height);
        engine::Engine engine;
        BuildArena(engine);
        engine::RenderTexture target(c_Width, c_Height);
        std::string error;
        for (auto _ : state)
            benchmark::DoNotOptimize(engine.GetSystem<engine::RenderSystem>().RenderScene(target, error));
        state.counters["meshes"] = engine.GetSystem<engine::RenderSystem>().LastStats().MeshInstances;
    }
    BENCHMARK(BM_NullBackendGather)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
