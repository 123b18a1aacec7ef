#pragma once

#include "engine/math/Math.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Reflection.h"

#include <string>

namespace Vexa::Tools::Monitoring
{
    /// Writes the smoothed frame time and frame rate in the top-left strip of the screen, on the
    /// developer overlay. The smoothing is an exponential average over real frame time (the time
    /// scale does not touch it), weighing the newest frame by a tenth. The text scales with the
    /// screen height only.
    class FPSDisplay : public engine::Behaviour
    {
    public:
        /// Weight of the newest frame in the average.
        static constexpr float c_Smoothing = 0.1f;

        /// Folds this frame's real duration into the average.
        void Update() override;
        /// Places the label (run on every overlay pass while the display is on).
        void OnGUI();

        void OnEnable() override;
        void OnDisable() override;

        /// Smoothed frame time. [Units: s]
        float SmoothedDeltaTime() const { return deltaTime; }
        /// The label for a smoothed frame time: "16.7 ms (60 fps)", always with a decimal point.
        static std::string FormatText(float smoothedDeltaTime);
        /// Font size and strip height for a screen `screenHeight` pixels high: (H * 2) / 75, truncated.
        static int FontSizeFor(int screenHeight);

        static void Reflect(engine::TypeBuilder<FPSDisplay>& b) { b.Field("m_color", &FPSDisplay::m_color); }

    private:
        float deltaTime = 0.0f;
        /// Text colour; fully transparent by default, so a scene that shows it sets one. [Default: 0, 0, 0, 0]
        engine::Color m_color{0.0f, 0.0f, 0.0f, 0.0f};
        int m_guiHandler = 0;
    };
}
