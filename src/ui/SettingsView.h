#pragma once

#include "core/EventHandle.h"
#include "engine/scene/Object.h"
#include "ui/UIView.h"

namespace Vexa::UI
{
    class SettingsPopUp;

    /// The settings view ("settings"), opened additively over the current view. While it is open
    /// the game's time scale is 0 (with `m_PauseTimeScale`); its fades and the pop-up's animations
    /// run on real time. Closing the pop-up (or the view, any other way) sets the time scale back to 1.
    class SettingsView : public UIView
    {
    public:
        /// The view's creation, then the settings pop-up is looked up (hidden objects included).
        void Awake() override;
        void OnDestroy() override;
        void Open(const ViewParameters& parameters) override;
        /// Closes the view; however it closes, the game resumes at normal speed if the view
        /// paused it.
        void Close() override;
        /// Handler of the pop-up's `OnCloseComplete`: closes the view and resumes the game.
        void OnPopupClosed();

        SettingsPopUp* Popup() const { return m_popup.Get(); }

        template <class B>
        static void Reflect(engine::TypeBuilder<B>& b)
        {
            UIView::Reflect(b);
            b.Field("m_PauseTimeScale", &SettingsView::m_PauseTimeScale);
        }

    private:
        /// Gives back the pause this view set, if it still holds it.
        void Resume();

        /// Whether the game is paused while the view is open. [Default: true]
        bool m_PauseTimeScale = true;
        engine::Ref<SettingsPopUp> m_popup;
        /// The view set the time scale to 0 and has not given it back yet.
        bool m_paused = false;
        Vexa::Core::EventHandle m_popupClosed;
    };
}
