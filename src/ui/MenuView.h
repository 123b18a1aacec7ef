#pragma once

#include "ui/UIView.h"

namespace Vexa::UI
{
    /// The menu ("menu"): the game's title and a launch button that starts the level.
    class MenuView : public UIView
    {
    public:
        /// Bound to the launch button: enters "game".
        void OnLaunchGameButtonClicked();

        template <class B>
        static void Reflect(engine::TypeBuilder<B>& b)
        {
            UIView::Reflect(b);
        }
    };
}
