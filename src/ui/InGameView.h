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
    /// The in-game screen ("game"): "Level " and the saved level number, and the gauge of enemies
    /// killed, which follows every enemy death from the screen's opening to its closing.
    class InGameView : public UIView
    {
    public:
        void Initialize() override;
        void Open(const ViewParameters& parameters) override;
        void Close() override;
        void OnDestroy() override;
        /// Handler of `Enemy.OnEnemyDeath`: moves the gauge.
        void UpdateLevelGauge();

        engine::Label* LevelText() const { return m_levelText.Get(); }
        ::LevelGauge* Gauge() const { return m_levelGauge.Get(); }

        template <class B>
        static void Reflect(engine::TypeBuilder<B>& b)
        {
            UIView::Reflect(b);
            b.Field("m_showUI", &InGameView::m_showUI);
        }

    private:
        /// Whether the level label and the gauge are shown. [Default: true]
        bool m_showUI = true;
        engine::Ref<engine::Label> m_levelText;
        engine::Ref<::LevelGauge> m_levelGauge;
        Vexa::Core::EventHandle m_enemyDeath;
    };
}
