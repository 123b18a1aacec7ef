#include "ui/InGameView.h"

#include "core/SaveManager.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Label.h"
#include "ui/ChildPart.h"
#include "ui/InstructionSign.h"
#include "ui/LevelGauge.h"
#include "ui/LevelProgress.h"

#include <string>

namespace Vexa::UI
{
    void InGameView::Initialize()
    {
        UIView::Initialize();
        m_levelText = ChildPart<engine::Label>(*this, "SafeArea/LevelText");
        m_levelGauge = ChildPart<::LevelGauge>(*this, "SafeArea/LevelGauge");
        m_tapHint = ChildPart<InstructionSign>(*this, "SafeArea/TapHint");
        // The sign waits hidden; it is transparent from its creation.
        if (InstructionSign* hint = m_tapHint.Get())
            hint->GetGameObject().SetActive(false);
    }

    void InGameView::Open(const ViewParameters& parameters)
    {
        UIView::Open(parameters);
        engine::Label* label = m_levelText.Get();
        ::LevelGauge* gauge = m_levelGauge.Get();
        if (label)
            label->GetGameObject().SetActive(m_showUI);
        if (gauge)
            gauge->GetGameObject().SetActive(m_showUI);
        Vexa::Core::SaveManager* save = Vexa::Core::SaveManager::Instance();
        if (InstructionSign* hint = m_tapHint.Get(); hint && save && save->GetLevel() == 1)
        {
            hint->Show();
            LevelProgress::UnsubscribeThrow(m_throw);
            m_throw = LevelProgress::SubscribeThrow([this] { HideTapHint(); });
            LevelProgress::UnsubscribeHitWord(m_hitWord);
            m_hitWord = LevelProgress::SubscribeHitWord([this] { ClearTapHint(); });
        }
        if (m_showUI)
        {
            if (save && label)
                label->SetText("Level " + std::to_string(save->GetLevel()));
            if (gauge)
                gauge->Setup();
        }
        // One subscription per opening, even when a closing view is opened again.
        LevelProgress::UnsubscribeEnemyDeath(m_enemyDeath);
        // The handlers hold the view itself, small enough to be kept without an allocation; the
        // view takes them off as it goes, and also when an engine torn down mid-level deletes it
        // without its OnDestroy.
        m_enemyDeath = LevelProgress::SubscribeEnemyDeath([this] { UpdateLevelGauge(); });
    }

    void InGameView::MakeRoom()
    {
        UIView::MakeRoom();
        // Its subscriptions as it opens.
        LevelProgress::ReserveSubscriptions();
    }

    void InGameView::HideTapHint()
    {
        LevelProgress::UnsubscribeThrow(m_throw);
        m_throw = {};
        if (InstructionSign* hint = m_tapHint.Get(); hint && hint->GetGameObject().ActiveSelf())
            hint->Hide();
    }

    void InGameView::ClearTapHint()
    {
        LevelProgress::UnsubscribeThrow(m_throw);
        m_throw = {};
        LevelProgress::UnsubscribeHitWord(m_hitWord);
        m_hitWord = {};
        if (InstructionSign* hint = m_tapHint.Get(); hint && hint->GetGameObject().ActiveSelf())
            hint->HideNow();
    }

    void InGameView::Close()
    {
        UIView::Close();
        HideTapHint();
        LevelProgress::UnsubscribeHitWord(m_hitWord);
        m_hitWord = {};
        // The last death ends the level, and the screen closes, before the death is announced:
        // the bar takes the final share now and fills during the fade-out.
        UpdateLevelGauge();
        LevelProgress::UnsubscribeEnemyDeath(m_enemyDeath);
        m_enemyDeath = {};
    }

    InGameView::~InGameView() { Unsubscribe(); }

    void InGameView::OnDestroy() { Unsubscribe(); }

    void InGameView::Unsubscribe()
    {
        LevelProgress::UnsubscribeThrow(m_throw);
        m_throw = {};
        LevelProgress::UnsubscribeHitWord(m_hitWord);
        m_hitWord = {};
        LevelProgress::UnsubscribeEnemyDeath(m_enemyDeath);
        m_enemyDeath = {};
    }

    void InGameView::UpdateLevelGauge()
    {
        if (::LevelGauge* gauge = m_levelGauge.Get())
            gauge->UpdateFill();
    }
}
