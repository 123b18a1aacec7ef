/*
 * Shows the saved level on the menu and hands the launch click to the state manager. The label is
 * looked up once, but its text is rebuilt at each opening, so a level number saved since the last
 * one appears.
 */
#include "ui/MenuView.h"

#include "core/SaveManager.h"
#include "core/StateManager.h"
#include "engine/ui/Label.h"
#include "ui/ChildPart.h"

#include <string>

namespace Vexa::UI
{
    void MenuView::Initialize()
    {
        UIView::Initialize();
        m_levelLabel = ChildPart<engine::Label>(*this, "SafeArea/LevelLabel");
    }

    void MenuView::Open(const ViewParameters& parameters)
    {
        UIView::Open(parameters);
        engine::Label* label = m_levelLabel.Get();
        // Without a save manager or a label the text stays as it was.
        if (Vexa::Core::SaveManager* save = Vexa::Core::SaveManager::Instance(); save && label)
            label->SetText("Level " + std::to_string(save->GetLevel()));
    }

    void MenuView::OnLaunchGameButtonClicked()
    {
        if (Vexa::Core::StateManager* states = Vexa::Core::StateManager::Instance())
            states->ChangeState("game");
    }
}
