#pragma once

#include "core/EventHandle.h"
#include "engine/scene/Object.h"
#include "ui/UIView.h"

class LevelGauge;

namespace engine
{
    class Label;
}

namespace Vexa::UI
{
    class InstructionSign;

    /// The in-game screen ("game"): "Level " and the saved level number, and the gauge of enemies
    /// killed, which follows every enemy death from the screen's opening to its closing. On the
    /// first level a sign ("SafeArea/TapHint", optional) tells a new player to tap, until the
    /// first throw; it fades out then, and goes at once when the throw's hit word pops up, so that
    /// the word is never seen through it.
    class InGameView : public UIView
    {
    public:
        ~InGameView() override;
        void MakeRoom() override;
        void Initialize() override;
        void Open(const ViewParameters& parameters) override;
        void Close() override;
        void OnDestroy() override;
        /// Handler of `Enemy.OnEnemyDeath`: moves the gauge.
        void UpdateLevelGauge();
        /// Fades the tap hint out (the player has thrown, or the screen closes).
        void HideTapHint();
        /// Takes the tap hint away at once: a hit word pops up where the fading sign would cover it.
        void ClearTapHint();

        engine::Label* LevelText() const { return m_levelText.Get(); }
        ::LevelGauge* Gauge() const { return m_levelGauge.Get(); }
        InstructionSign* TapHint() const { return m_tapHint.Get(); }

        template <class B>
        static void Reflect(engine::TypeBuilder<B>& b)
        {
            UIView::Reflect(b);
            b.Field("m_showUI", &InGameView::m_showUI);
        }

    private:
        /// Takes the screen's handlers off the game's events.
        void Unsubscribe();

        /// Whether the level label and the gauge are shown. [Default: true]
        bool m_showUI = true;
        engine::Ref<engine::Label> m_levelText;
        engine::Ref<::LevelGauge> m_levelGauge;
        Vexa::Core::EventHandle m_enemyDeath;
        engine::Ref<InstructionSign> m_tapHint;
        Vexa::Core::EventHandle m_throw;
        Vexa::Core::EventHandle m_hitWord;
    };
}
