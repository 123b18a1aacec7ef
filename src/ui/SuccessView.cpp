#include "ui/SuccessView.h"

#include "core/BaseGameManager.h"
#include "core/StateManager.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "fx/SoundManager.h"
#include "ui/ChildPart.h"

namespace Vexa::UI
{
    void SuccessView::Initialize()
    {
        UIView::Initialize();
        m_nextButton = ChildPart<engine::Button>(*this, "NextButton");
    }

    void SuccessView::Open(const ViewParameters& parameters)
    {
        UIView::Open(parameters);
        // The win is recorded as the screen opens, before its button can be pressed.
        if (Vexa::Core::BaseGameManager* game = Vexa::Core::BaseGameManager::Instance())
            game->CompleteLevel(true);
        Vexa::FX::PlaySound("win");
        if (engine::Button* next = m_nextButton.Get())
            next->GetGameObject().SetActive(m_showUI);
    }

    void SuccessView::OnNextLevelButtonClick()
    {
        if (Vexa::Core::StateManager* states = Vexa::Core::StateManager::Instance())
            states->ChangeState("menu");
    }
}
