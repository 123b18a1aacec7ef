#pragma once

#include "engine/math/Math.h"
#include "engine/scene/Behaviour.h"

namespace engine
{
    class GameObject;
}

namespace spellsling
{
    /// The keyboard, the game controller and the window's focus, turned into what a player of the
    /// touch screen would do, so that every action takes the same path as a press:
    ///
    /// - Escape or the pad's Start opens the settings pop-up during play, as its button does, and
    ///   closes an open one as its close button does (the time scale comes back with it).
    /// - Enter, Space or the pad's south button clicks the main button of the current screen (PLAY,
    ///   NEXT, RETRY) through the pointer routing, on a pointer of their own that never throws.
    /// - With a pad connected, the in-game screen shows a reticle that the left stick moves; the
    ///   south button presses the primary pointer there, so the throw goes where the reticle is.
    /// - Losing the focus or being minimised during play opens the settings pop-up, which pauses.
    ///
    /// Added to the scene by `AttachDesktopControls` for a window run.
    class DesktopControls final : public engine::Behaviour
    {
    public:
        /// The pointer that keyboard and pad clicks use: one the game never reads as a throw.
        static constexpr int c_ClickPointer = 9;
        /// How fast the reticle crosses the screen at full tilt. [Units: screen heights per second] [Default: 0.9]
        static constexpr float c_ReticleSpeed = 0.9f;

        void Update() override;
        void OnApplicationPause(bool paused) override;

        /// Where the reticle is. [Units: px, bottom-left origin]
        const engine::Vector2& ReticlePosition() const { return m_reticle; }

    private:
        void ToggleSettings();
        void ClickMainButton();
        void MoveReticle();
        /// The reticle's object on the in-game screen, or null.
        engine::GameObject* Reticle() const;

        engine::Vector2 m_reticle{-1.0f};
        bool m_throwHeld = false;
    };
}
