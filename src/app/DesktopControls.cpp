/*
 * Turns key and gamepad events into pointer presses on the UI and calls on the settings view. Each
 * Update handles the settings toggle first, then moves the reticle, then sorts the south-button
 * events into throws or clicks, and ends with at most one click on the main button. The reticle
 * position and the held flag carry over between frames, while views and the reticle object are
 * looked up again through the UI manager on each use, so none of their pointers is kept.
 */
#include "app/DesktopControls.h"

#include "core/StateManager.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UIGroup.h"
#include "ui/SettingsPopUp.h"
#include "ui/SettingsView.h"
#include "ui/UIManager.h"

#include <algorithm>
#include <string_view>

namespace spellsling
{
    namespace
    {
        /// The main button of each screen that has one, below its view.
        struct MainButton
        {
            // Compared with the current view's Id; Path is then searched from that view's
            // transform, so renaming either in the scene content silently disables the click.
            std::string_view View;
            std::string_view Path;
        };
        constexpr MainButton c_MainButtons[] = {
            {"menu", "SafeArea/LaunchButton"},
            {"success", "NextButton"},
            {"failed", "RetryButton"},
        };

        bool InGame()
        {
            const auto* states = Vexa::Core::StateManager::Instance();
            return states && states->CurrentState() == "game";
        }

        Vexa::UI::SettingsView* Settings()
        {
            // Null when there is no manager, no such view, or a view of another type, since
            // dynamic_cast passes null through.
            auto* manager = Vexa::UI::UIManager::Instance();
            return manager ? dynamic_cast<Vexa::UI::SettingsView*>(manager->GetView("settings")) : nullptr;
        }

        bool SettingsOpen()
        {
            const Vexa::UI::SettingsView* settings = Settings();
            return settings && settings->IsOpened();
        }
    }

    void DesktopControls::Update()
    {
        using engine::Input;
        using engine::Key;
        using engine::GamepadButton;

        if (Input::GetKeyDown(Key::Escape) || Input::GetGamepadButtonDown(GamepadButton::Start))
            ToggleSettings();
        bool click = false;
        // Key events are folded into one flag, so Return and Space in the same frame still give
        // one click; repeats are skipped so a held key clicks once.
        for (const engine::KeyEvent& e : Input::FrameKeys())
            click = click || (e.Down && !e.Repeat && (e.Code == Key::Return || e.Code == Key::Space));

        // Must run before the events are read: it settles whether the reticle is active this
        // frame, and a press then lands at the moved position.
        MoveReticle();
        const bool aiming = Reticle() && Reticle()->ActiveSelf();
        for (const engine::GamepadButtonEvent& e : engine::Input::FrameGamepadButtons())
        {
            if (e.Button != GamepadButton::South)
                continue;
            if (aiming && !SettingsOpen())
            {
                // The press and the release follow the button, as a finger would.
                if (e.Down && !m_throwHeld)
                    Input::QueuePress(m_reticle);
                else if (!e.Down && m_throwHeld)
                    Input::QueueRelease(m_reticle);
                m_throwHeld = e.Down;
            }
            else if (e.Down)
                click = true;
        }
        // The reticle can vanish mid-hold, when the pad is unplugged or play ends. The release is
        // queued here so the pointer is not left pressed.
        if (m_throwHeld && !aiming)
        {
            Input::QueueRelease(m_reticle);
            m_throwHeld = false;
        }
        if (click)
            ClickMainButton();
    }

    void DesktopControls::OnApplicationPause(bool paused)
    {
        // A player who looks away must not come back to a lost level: the settings pop-up pauses
        // the game as its button would, and waits open for the return.
        if (paused && InGame() && !SettingsOpen())
        {
            if (auto* manager = Vexa::UI::UIManager::Instance())
                manager->OpenViewAdditive("settings");
        }
    }

    void DesktopControls::ToggleSettings()
    {
        Vexa::UI::SettingsView* settings = Settings();
        if (!settings)
            return;
        if (settings->IsOpened())
        {
            // Only once it has faded in, like its close button; a closing one is left to finish.
            if (settings->Popup() && engine::UIGroup::InteractableAt(settings->GetGameObject()))
                settings->Popup()->OnCloseButtonCliked();
            // An open view never falls through to the opening branch, even while its fade blocks
            // the close.
            return;
        }
        // Instance() needs no null check, because Settings() returned a view and so found a
        // manager.
        if (InGame())
            Vexa::UI::UIManager::Instance()->OpenViewAdditive("settings");
    }

    void DesktopControls::ClickMainButton()
    {
        auto* manager = Vexa::UI::UIManager::Instance();
        const Vexa::UI::UIView* view = manager ? manager->CurrentView() : nullptr;
        if (!view)
            return;
        for (const MainButton& b : c_MainButtons)
        {
            if (view->Id() != b.View)
                continue;
            const engine::Transform* button = view->GetTransform().Find(std::string(b.Path));
            const auto* rect = button ? button->GetGameObject().GetComponent<engine::RectTransform>() : nullptr;
            if (!rect)
                return;
            // A click where the button is: whatever covers it (the settings pop-up) takes it
            // instead, and a screen still fading in takes nothing, as for the mouse.
            const engine::Vector2 centre = rect->GetScreenRect().Center();
            engine::Input::QueuePress(centre, c_ClickPointer);
            engine::Input::QueueRelease(centre, c_ClickPointer);
            return;
        }
    }

    void DesktopControls::MoveReticle()
    {
        engine::GameObject* reticle = Reticle();
        if (!reticle)
            return;
        const bool show = engine::Input::GamepadCount() > 0 && InGame();
        if (reticle->ActiveSelf() != show)
            reticle->SetActive(show);
        const engine::Rect safe = engine::Screen::SafeArea();
        // A negative x marks a reticle not yet placed, as the initial -1 does. A safe area of
        // 540x960 from the origin starts it at (270, 480).
        if (m_reticle.x < 0.0f)
            m_reticle = safe.Center();
        if (!show)
            return;
        if (!SettingsOpen())
        {
            // Real time, so the speed does not follow a slow-motion kill.
            const float speed = c_ReticleSpeed * static_cast<float>(engine::Screen::Height());
            // On a screen 960 px high the speed is 0.9 * 960 = 864 px per second, or 14.4 px in a
            // frame of 1/60 s at full tilt.
            m_reticle += engine::Input::GamepadStick() * speed * engine::Time::UnscaledDeltaTime();
        }
        // Clamped even while settings are open, so a changed safe area still pulls the reticle
        // inside.
        m_reticle = glm::clamp(m_reticle, safe.Min(), safe.Max());
        auto* rect = reticle->GetComponent<engine::RectTransform>();
        const auto* canvas = reticle->GetComponentInParent<engine::Canvas>();
        // Screen pixels become canvas units: at a scale factor of 2, x = 540 is anchored at 270.
        // The check above zero guards the division.
        if (rect && canvas && canvas->GetScaleFactor() > 0.0f)
            rect->SetAnchoredPosition(m_reticle / canvas->GetScaleFactor());
    }

    engine::GameObject* DesktopControls::Reticle() const
    {
        auto* manager = Vexa::UI::UIManager::Instance();
        const Vexa::UI::UIView* game = manager ? manager->GetView("game") : nullptr;
        const engine::Transform* t = game ? game->GetTransform().Find("Reticle") : nullptr;
        return t ? &t->GetGameObject() : nullptr;
    }
}
