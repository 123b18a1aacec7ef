#pragma once

#include "engine/scene/Object.h"
#include "ui/UIView.h"

namespace engine
{
    class Button;
    class Label;
}

namespace Vexa::UI
{
    /// The success screen ("success"). Opening it completes the level as won, names the level
    /// cleared ("Title") and the one that comes next ("Details"); its next-level button goes back
    /// to the menu.
    class SuccessView : public UIView
    {
    public:
        void Initialize() override;
        void Open(const ViewParameters& parameters) override;
        /// Bound to "NextButton": enters "menu".
        void OnNextLevelButtonClick();

        template <class B>
        static void Reflect(engine::TypeBuilder<B>& b)
        {
            UIView::Reflect(b);
            b.Field("m_showUI", &SuccessView::m_showUI);
        }

    private:
        /// Whether the next-level button is shown. [Default: true]
        bool m_showUI = true;
        engine::Ref<engine::Button> m_nextButton;
        engine::Ref<engine::Label> m_title;
        engine::Ref<engine::Label> m_details;
    };
}
