#pragma once

#include "core/EventHandle.h"
#include "engine/scene/Object.h"
#include "ui/UIView.h"

#include <string>

namespace Vexa::UI
{
    class PopUp;

    /// The message view ("message"): shows the text passed as its parameter in its pop-up and
    /// closes itself after `m_displayTime` seconds of game time (the clock stands still while the
    /// game is paused). A parameter that is not text shows an empty message, with a warning.
    class MessageView : public UIView
    {
    public:
        void Initialize() override;
        void Open(const ViewParameters& parameters) override;
        void Close() override;
        void OnDestroy() override;
        /// Handler of the pop-up's `OnOpenComplete`: schedules the automatic close.
        void OnOpenComplete();

        PopUp* Popup() const { return m_popup.Get(); }
        /// The text of a parameter object, or false when it holds none.
        static bool ReadText(const ViewParameters& parameters, std::string& text);

        template <class B>
        static void Reflect(engine::TypeBuilder<B>& b)
        {
            UIView::Reflect(b);
            b.Field("m_displayTime", &MessageView::m_displayTime);
        }

    private:
        /// How long the message stays. [Units: s of game time] [Default: 3]
        float m_displayTime = 3.0f;
        engine::Ref<PopUp> m_popup;
        Vexa::Core::EventHandle m_popupOpened;
    };
}
