/*
 * Turns the count of living enemies into the fill of a bar. `Setup` has to run before
 * `UpdateFill`, since the count it takes is the divisor there.
 */
#include "ui/LevelGauge.h"

#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "ui/ChildPart.h"
#include "ui/LevelProgress.h"

void LevelGauge::Awake() { m_fillImage = Vexa::UI::ChildPart<engine::Image>(*this, "Fill"); }

void LevelGauge::Setup()
{
    m_totalEnemies = Vexa::UI::LevelProgress::RemainingEnemies();
    if (engine::Image* fill = m_fillImage.Get())
        fill->SetFillAmount(0.0f);
}

void LevelGauge::UpdateFill()
{
    engine::Image* fill = m_fillImage.Get();
    if (!fill)
        return;
    const int remaining = Vexa::UI::LevelProgress::RemainingEnemies();
    // The casts keep the division from being done in whole numbers. With 8 enemies at setup and 6
    // left, the target is 1 - 6/8 = 0.25.
    const float target = 1.0f - static_cast<float>(remaining) / static_cast<float>(m_totalEnemies);
    // A fill tween still running goes on beside the new one; the newer one writes last.
    engine::Tweens::To([fill] { return fill->GetFillAmount(); }, [fill](float v) { fill->SetFillAmount(v); }, target,
                       c_FillTime)
        .SetTarget(fill)
        .SetLink(*fill)
        .SetUpdate(true);
}

float LevelGauge::FillAmount() const
{
    const engine::Image* fill = m_fillImage.Get();
    return fill ? fill->GetFillAmount() : 0.0f;
}
