#include "ui/SuccessView.h"

#include "core/BaseGameManager.h"
#include "core/SaveManager.h"
#include "core/StateManager.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "fx/SoundManager.h"
#include "ui/ChildPart.h"
#include "ui/Written.h"

#include <string>

namespace Vexa::UI
{
    void SuccessView::Initialize()
    {
        UIView::Initialize();
        m_nextButton = ChildPart<engine::Button>(*this, "NextButton");
        m_title = ChildPart<engine::Label>(*this, "Title");
        m_details = ChildPart<engine::Label>(*this, "Details");
    }

    void SuccessView::Open(const ViewParameters& parameters)
    {
        UIView::Open(parameters);
        // The level cleared is the one saved before the win moves it on.
        Vexa::Core::SaveManager* save = Vexa::Core::SaveManager::Instance();
        const int cleared = save ? save->GetLevel() : 0;
        // The win is recorded as the screen opens, before its button can be pressed.
        if (Vexa::Core::BaseGameManager* game = Vexa::Core::BaseGameManager::Instance())
            game->CompleteLevel(true);
        if (save)
        {
            // Written in place: the labels keep their room from one win to the next.
            char text[64];
            if (engine::Label* title = m_title.Get())
                title->SetText(Written(text, "LEVEL %d CLEARED!", cleared));
            if (engine::Label* details = m_details.Get())
                details->SetText(Written(text, "Next up: Level %d", save->GetLevel()));
        }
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
