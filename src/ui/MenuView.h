#pragma once

#include "engine/scene/Object.h"
#include "ui/UIView.h"

namespace engine
{
    class Label;
}

namespace Vexa::UI
{
    /// The menu ("menu"): the game's title, the level about to be played ("SafeArea/LevelLabel",
    /// optional) and a launch button that starts the level.
    class MenuView : public UIView
    {
    public:
        void Initialize() override;
        /// Shows the saved level number on the level label.
        void Open(const ViewParameters& parameters) override;
        /// Bound to the launch button: enters "game".
        void OnLaunchGameButtonClicked();

        template <class B>
        static void Reflect(engine::TypeBuilder<B>& b)
        {
            UIView::Reflect(b);
        }

    private:
        engine::Ref<engine::Label> m_levelLabel;
    };
}
