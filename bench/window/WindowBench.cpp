// Frames the window loop draws each second of real time, in front and minimised: a minimised game
// should cost next to nothing. The window is SDL's offscreen one; the scene a camera and a box.

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/window/Window.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
    /// Quits the engine after a given time of real time.
    class StopAfter final : public engine::Behaviour
    {
    public:
        void Update() override
        {
            // The test runs once per frame, so a run ends with the first frame that reaches the
            // deadline and may last slightly longer than asked.
            if (std::chrono::steady_clock::now() >= Deadline)
                engine::Engine::Get().Quit();
        }
        // Must be set before each run: left at its default it is the clock's epoch, and the first
        // Update would quit at once.
        std::chrono::steady_clock::time_point Deadline;
    };

    void BM_WindowLoopFramesPerSecond(benchmark::State& state)
    {
        const bool minimised = state.range(0) != 0;
        engine::Engine engine;
        engine::Window window;
        engine::WindowSettings settings;
        settings.VideoDriver = "offscreen";
        // With vertical sync off, the target frame rate set below does the pacing, not a display's
        // refresh.
        settings.VSync = false;
        std::string error;
        if (!window.Open(settings, error))
        {
            state.SkipWithError(error.c_str());
            return;
        }
        engine::GameObject* cam = engine.GetScene().CreateGameObject("Camera");
        cam->GetTransform().SetPosition({0, 0, -4});
        cam->AddComponent<engine::Camera>();
        engine.GetScene().CreateGameObject("Box")->AddComponent<engine::MeshRenderer>()->SetMaterial(
            std::make_shared<engine::Material>(engine::Color(1, 0, 0, 1)));
        auto* stop = engine.GetScene().CreateGameObject("Stop")->AddComponent<StopAfter>();
        engine::Time::SetTargetFrameRate(60);
        if (minimised)
        {
            // The minimise event is made by hand and pumped before the loop starts, so the window
            // has handled it by the first measured frame.
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.event = SDL_WINDOWEVENT_MINIMIZED;
            // Finds the window through the GL context current on this thread, so this has to come
            // after Open.
            e.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
            SDL_PushEvent(&e);
            window.PumpEvents();
        }
        int64_t frames = 0;
        double seconds = 0.0;
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            // The deadline counts from the same instant as the measurement, so setting up the
            // scene takes nothing from the two seconds.
            stop->Deadline = start + std::chrono::seconds(2);
            frames += window.Run(engine);
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        // Divides by the time measured, not by the two seconds asked for, so an overrun does not
        // inflate the rate: 120 frames in 2.0 s give 60, and 120 in 2.4 s give 50.
        state.counters["frames_per_second"] = static_cast<double>(frames) / seconds;
        window.Close();
    }
    // One iteration is already a two-second run, so the count is fixed at 1 to keep the library
    // from choosing more. Argument 0 is the window in front, 1 the minimised one.
    BENCHMARK(BM_WindowLoopFramesPerSecond)->Arg(0)->Arg(1)->ArgNames({"minimised"})->Iterations(1)->Unit(benchmark::kSecond);
}

BENCHMARK_MAIN();
