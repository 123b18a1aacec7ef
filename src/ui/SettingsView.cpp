#include "ui/SettingsView.h"

#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "ui/SettingsPopUp.h"

namespace Vexa::UI
{
    void SettingsView::Awake()
    {
        UIView::Awake();
        // The base creation has hidden the view already: the search must include hidden objects.
        m_popup = GetComponentInChildren<SettingsPopUp>(true);
        if (SettingsPopUp* popup = m_popup.Get())
            m_popupClosed = popup->OnCloseComplete.Subscribe([this] { OnPopupClosed(); });
    }

    void SettingsView::OnDestroy()
    {
        if (SettingsPopUp* popup = m_popup.Get())
            popup->OnCloseComplete.Unsubscribe(m_popupClosed);
        Resume();
    }

    void SettingsView::Open(const ViewParameters& parameters)
    {
        UIView::Open(parameters);
        if (SettingsPopUp* popup = m_popup.Get())
            popup->Open();
        if (m_PauseTimeScale)
        {
            engine::Time::SetTimeScale(0.0f);
            m_paused = true;
        }
    }

    void SettingsView::Close()
    {
        UIView::Close();
        // Whoever closes the view (its pop-up, the view manager, a state change), the game must
        // not stay paused behind it.
        Resume();
    }

    void SettingsView::OnPopupClosed() { Close(); }

    void SettingsView::Resume()
    {
        if (!m_paused)
            return;
        m_paused = false;
        // Back to normal speed, not to whatever scale the game had before the pause.
        engine::Time::SetTimeScale(1.0f);
    }
}
