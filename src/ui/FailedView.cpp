/*
 * Looks up its child parts once in Initialize and reuses them on each Open, which reports the loss
 * first, then fills in the text, plays the sound and sets visibility. A part that was not found is
 * simply skipped.
 */
#include "ui/FailedView.h"

#include "core/BaseGameManager.h"
#include "core/StateManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "fx/SoundManager.h"
#include "ui/ChildPart.h"
#include "ui/Written.h"
#include "ui/LevelProgress.h"

#include <string>

namespace Vexa::UI
{
    void FailedView::Initialize()
    {
        UIView::Initialize();
        m_textBackground = ChildObject(*this, "TextBackground");
        m_retryButton = ChildPart<engine::Button>(*this, "RetryButton");
        m_details = ChildPart<engine::Label>(*this, "TextBackground/Details");
    }

    void FailedView::Open(const ViewParameters& parameters)
    {
        UIView::Open(parameters);
        if (Vexa::Core::BaseGameManager* game = Vexa::Core::BaseGameManager::Instance())
            game->CompleteLevel(false);
        if (engine::Label* details = m_details.Get())
        {
            const int total = LevelProgress::TotalEnemies();
            // The progress data gives the enemies left, so the defeated are the difference: 10 in
            // total with 3 remaining reads "Enemies defeated: 7 of 10".
            const int defeated = total - LevelProgress::RemainingEnemies();
            // Written in place: the label keeps its room from one loss to the next.
            char text[64];
            details->SetText(Written(text, "Enemies defeated: %d of %d", defeated, total));
        }
        Vexa::FX::PlaySound("loss");
        // The details label sits below this backdrop and is hidden with it; m_showUI affects
        // neither the reported loss nor the sound.
        if (engine::GameObject* backdrop = m_textBackground.Get())
            backdrop->SetActive(m_showUI);
        if (engine::Button* retry = m_retryButton.Get())
            retry->GetGameObject().SetActive(m_showUI);
    }

    void FailedView::OnRetryGameButtonClicked()
    {
        if (Vexa::Core::StateManager* states = Vexa::Core::StateManager::Instance())
            states->ChangeState("menu");
    }
}
