#pragma once

// A headless engine with a canvas at the reference resolution, and helpers that build UI objects
// in code and press the pointer through the engine's input queue.

#include "engine/input/Input.h"
#include "engine/log/Log.h"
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

#include <gtest/gtest.h>

#include <string>

namespace canvastest
{
    /// Screen rectangles compare to a hundredth of a pixel.
    inline void ExpectRect(const engine::Rect& actual, const engine::Rect& expected)
    {
        EXPECT_NEAR(actual.x, expected.x, 0.01f) << "x";
        EXPECT_NEAR(actual.y, expected.y, 0.01f) << "y";
        EXPECT_NEAR(actual.width, expected.width, 0.01f) << "width";
        EXPECT_NEAR(actual.height, expected.height, 0.01f) << "height";
    }

    class CanvasTest : public ::testing::Test
    {
    protected:
        CanvasTest()
        {
            engine::Screen::Reset();
            engine::RegisterCanvasTypes();
            m_canvasObject = m_engine.GetScene().CreateGameObject("Canvas");
            m_canvas = m_canvasObject->AddComponent<engine::Canvas>();
        }
        ~CanvasTest() override { engine::Screen::Reset(); }

        /// A child with a layout rectangle of `size` centred at `position` from its parent's centre.
        engine::GameObject* AddRect(const std::string& name, engine::GameObject* parent, const engine::Vector2& size,
                                    const engine::Vector2& position = engine::Vector2(0.0f))
        {
            engine::GameObject* go = m_engine.GetScene().CreateGameObject(name, &(parent ? parent : m_canvasObject)->GetTransform());
            go->AddComponent<engine::RectTransform>()->SetFixed(engine::Vector2(0.5f), size, position);
            return go;
        }

        engine::Image* AddImage(const std::string& name, engine::GameObject* parent, const engine::Vector2& size,
                                const engine::Vector2& position = engine::Vector2(0.0f))
        {
            return AddRect(name, parent, size, position)->AddComponent<engine::Image>();
        }

        /// An image with a button that counts its clicks in `clicks`.
        engine::Button* AddButton(const std::string& name, engine::GameObject* parent, const engine::Vector2& size,
                                  const engine::Vector2& position, int& clicks)
        {
            engine::Image* image = AddImage(name, parent, size, position);
            auto* button = image->GetGameObject().AddComponent<engine::Button>();
            button->AddListener([&clicks] { ++clicks; });
            return button;
        }

        /// Canvas units to screen pixels at the reference resolution: the canvas centre is (540, 960).
        static engine::Vector2 ScreenPoint(const engine::Vector2& fromCentre)
        {
            return engine::Vector2(540.0f, 960.0f) + fromCentre;
        }

        /// Presses and releases at `point` in one frame each.
        void Click(const engine::Vector2& point)
        {
            engine::Input::QueuePress(point);
            m_engine.Tick(1.0f / 60.0f);
            engine::Input::QueueRelease(point);
            m_engine.Tick(1.0f / 60.0f);
        }

        engine::UISystem& Ui() { return m_engine.GetSystem<engine::UISystem>(); }

        engine::LogCapture m_log;
        engine::Engine m_engine;
        engine::GameObject* m_canvasObject = nullptr;
        engine::Canvas* m_canvas = nullptr;
    };
}
