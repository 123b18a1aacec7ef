#include "ui/MenuView.h"

#include "core/StateManager.h"

namespace Vexa::UI
{
    void MenuView::OnLaunchGameButtonClicked()
    {
        if (Vexa::Core::StateManager* states = Vexa::Core::StateManager::Instance())
            states->ChangeState("game");
    }
}
