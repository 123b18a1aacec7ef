#include "ui/MessageView.h"

#include "engine/log/Log.h"
#include "engine/scene/GameObject.h"
#include "ui/PopUp.h"

namespace Vexa::UI
{
    namespace
    {
        constexpr const char* c_AutoClose = "Close";
    }

    bool MessageView::ReadText(const ViewParameters& parameters, std::string& text)
    {
        if (const auto* s = std::any_cast<std::string>(&parameters))
        {
            text = *s;
            return true;
        }
        if (const auto* c = std::any_cast<const char*>(&parameters); c && *c)
        {
            text = *c;
            return true;
        }
        return false;
    }

    void MessageView::Initialize()
    {
        UIView::Initialize();
        // The view is still shown at this point of its creation, so a plain lookup finds the pop-up.
        m_popup = GetComponentInChildren<PopUp>(true);
        if (PopUp* popup = m_popup.Get())
            m_popupOpened = popup->OnOpenComplete.Subscribe([this] { OnOpenComplete(); });
    }

    void MessageView::OnDestroy()
    {
        if (PopUp* popup = m_popup.Get())
            popup->OnOpenComplete.Unsubscribe(m_popupOpened);
    }

    void MessageView::Open(const ViewParameters& parameters)
    {
        CancelInvoke(c_AutoClose);
        std::string text;
        if (!ReadText(parameters, text) && parameters.has_value())
            engine::Log::Warning("[MessageView] the message parameter is not text; showing an empty message");
        if (PopUp* popup = m_popup.Get())
        {
            popup->SetMessage(text);
            // Still hidden on a first opening: the pop-up skips its animation but reports at once,
            // which schedules the automatic close from this moment.
            popup->Open();
        }
        UIView::Open(parameters);
    }

    void MessageView::OnOpenComplete()
    {
        Invoke(c_AutoClose, m_displayTime, [this] { Close(); });
    }

    void MessageView::Close()
    {
        CancelInvoke(c_AutoClose);
        if (PopUp* popup = m_popup.Get())
            popup->Close();
        UIView::Close();
    }
}
