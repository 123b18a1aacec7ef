#pragma once

#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "ui/UIView.h"

namespace engine
{
    class Button;
    class Label;
}

namespace Vexa::UI
{
    /// The failure screen ("failed"). Opening it completes the level as lost and says how far the
    /// player got ("TextBackground/Details": enemies defeated of the level's total); its retry
    /// button goes back to the menu, which rebuilds the same level.
    class FailedView : public UIView
    {
    public:
        void Initialize() override;
        void Open(const ViewParameters& parameters) override;
        /// Bound to "RetryButton": enters "menu".
        void OnRetryGameButtonClicked();

        template <class B>
        static void Reflect(engine::TypeBuilder<B>& b)
        {
            UIView::Reflect(b);
            b.Field("m_showUI", &FailedView::m_showUI);
        }

    private:
        /// Whether the text backdrop and the retry button are shown. [Default: true]
        bool m_showUI = true;
        engine::Ref<engine::GameObject> m_textBackground;
        engine::Ref<engine::Button> m_retryButton;
        engine::Ref<engine::Label> m_details;
    };
}
