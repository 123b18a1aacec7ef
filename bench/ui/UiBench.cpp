// Cost of the canvas each frame: the layout pass (rectangles to screen pixels, groups, draw list)
// and the pointer router, over a canvas of about sixty elements laid out as the game's screens
// are (nested panels, buttons with labels, a gauge, toggles). The budget is 0.1 ms a frame.

#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/input/PointerEvent.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasTypes.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UIGroup.h"
#include "engine/ui/UISystem.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
    using engine::Vector2;

    engine::GameObject* AddRect(engine::Engine& e, engine::GameObject& parent, const std::string& name,
                                const Vector2& size, const Vector2& position)
    {
        engine::GameObject* go = e.GetScene().CreateGameObject(name, &parent.GetTransform());
        go->AddComponent<engine::RectTransform>()->SetFixed(Vector2(0.5f), size, position);
        return go;
    }

    /// Six screens of ten elements each (a panel, a title, three buttons with labels, a gauge with
    /// its fill); `clicks` counts the clicks that reach the buttons.
    engine::GameObject* BuildCanvas(engine::Engine& e, int& clicks)
    {
        engine::RegisterCanvasTypes();
        engine::Screen::SetSize(1080, 2340);
        engine::GameObject* canvas = e.GetScene().CreateGameObject("Canvas");
        canvas->AddComponent<engine::Canvas>();
        for (int s = 0; s < 6; ++s)
        {
            engine::GameObject* screen = e.GetScene().CreateGameObject("Screen" + std::to_string(s), &canvas->GetTransform());
            screen->AddComponent<engine::RectTransform>()->SetStretch();
            screen->AddComponent<engine::UIGroup>()->SetAlpha(s == 5 ? 1.0f : 0.5f);
            engine::GameObject* panel = AddRect(e, *screen, "Panel", Vector2(900, 1400), Vector2(0.0f));
            panel->AddComponent<engine::Image>()->SetShape(engine::ImageShape::RoundedRectangle);
            AddRect(e, *panel, "Title", Vector2(700, 120), Vector2(0, 600))->AddComponent<engine::Label>()->SetText("SETTINGS");
            for (int b = 0; b < 3; ++b)
            {
                engine::GameObject* go = AddRect(e, *panel, "Button" + std::to_string(b), Vector2(600, 140),
                                                 Vector2(0, 300.0f - 200.0f * static_cast<float>(b)));
                go->AddComponent<engine::Image>();
                go->AddComponent<engine::Button>()->AddListener([&clicks] { ++clicks; });
                AddRect(e, *go, "Text", Vector2(600, 140), Vector2(0.0f))->AddComponent<engine::Label>()->SetText("PLAY");
            }
            engine::GameObject* gauge = AddRect(e, *panel, "Gauge", Vector2(640, 44), Vector2(0, -500));
            gauge->AddComponent<engine::Image>()->SetRaycastTarget(false);
            auto* fill = AddRect(e, *gauge, "Fill", Vector2(628, 32), Vector2(0.0f))->AddComponent<engine::Image>();
            fill->SetType(engine::ImageType::Filled);
            fill->SetFillAmount(0.6f);
        }
        e.Tick(1.0f / 60.0f);
        return canvas;
    }

    int CountElements(const engine::GameObject& go)
    {
        int n = go.GetComponent<engine::RectTransform>() ? 1 : 0;
        for (const engine::Transform* child : go.GetTransform().Children())
            n += CountElements(child->GetGameObject());
        return n;
    }

    void BM_CanvasLayout(benchmark::State& state)
    {
        engine::Engine e;
        int clicks = 0;
        engine::GameObject* canvas = BuildCanvas(e, clicks);
        engine::UISystem& ui = e.GetSystem<engine::UISystem>();
        for (auto _ : state)
        {
            ui.UpdateLayout();
            benchmark::DoNotOptimize(ui.DrawList().data());
        }
        state.counters["elements"] = CountElements(*canvas);
        state.counters["drawn"] = static_cast<double>(ui.DrawList().size());
        engine::Screen::Reset();
    }
    BENCHMARK(BM_CanvasLayout)->Unit(benchmark::kMicrosecond);

    /// The canvas's share of a frame in which the player clicks: the pointer router over a press
    /// and a release on the topmost screen's first button, then the frame's layout pass.
    void BM_CanvasLayoutAndClick(benchmark::State& state)
    {
        engine::Engine e;
        int clicks = 0;
        engine::GameObject* canvas = BuildCanvas(e, clicks);
        engine::UISystem& ui = e.GetSystem<engine::UISystem>();
        engine::InputSystem& input = e.GetSystem<engine::InputSystem>();
        ui.UpdateLayout();
        const Vector2 button = canvas->GetTransform().Find("Screen5/Panel/Button0")->GetGameObject()
                                   .GetComponent<engine::RectTransform>()->GetScreenRect().Center();
        for (auto _ : state)
        {
            input.Queue({engine::PointerEventType::Down, button, 0});
            input.Queue({engine::PointerEventType::Up, button, 0});
            input.BeginFrame();
            ui.RouteFrameEvents();
            ui.UpdateLayout();
        }
        if (clicks != static_cast<int>(state.iterations()))
            state.SkipWithError("a click did not reach the button");
        state.counters["elements"] = CountElements(*canvas);
        engine::Screen::Reset();
    }
    BENCHMARK(BM_CanvasLayoutAndClick)->Unit(benchmark::kMicrosecond);

    /// A whole headless frame of the engine with the canvas and one queued click.
    void BM_EngineFrameWithCanvas(benchmark::State& state)
    {
        engine::Engine e;
        int clicks = 0;
        engine::GameObject* canvas = BuildCanvas(e, clicks);
        engine::UISystem& ui = e.GetSystem<engine::UISystem>();
        ui.UpdateLayout();
        const Vector2 button = canvas->GetTransform().Find("Screen5/Panel/Button1")->GetGameObject()
                                   .GetComponent<engine::RectTransform>()->GetScreenRect().Center();
        for (auto _ : state)
        {
            engine::Input::QueuePress(button);
            engine::Input::QueueRelease(button);
            e.Tick(1.0f / 60.0f);
        }
        state.counters["clicks"] = clicks;
        engine::Screen::Reset();
    }
    BENCHMARK(BM_EngineFrameWithCanvas)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
