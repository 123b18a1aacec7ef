#pragma once

#include "engine/scene/Behaviour.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflection.h"

namespace engine
{
    class Image;
}

/// The in-game progress bar: the share of the level's enemies killed, counted over every zone of
/// the level. The bar (child "Fill") eases on real time, so a slowed-down game does not slow it.
class LevelGauge : public engine::Behaviour
{
public:
    void Awake() override;
    /// Takes the level's living enemies as the whole and empties the bar at once.
    void Setup();
    /// Moves the bar to the share of enemies killed, over 0.2 s of real time.
    void UpdateFill();

    /// The bar's current fill amount (0 without a bar).
    float FillAmount() const;
    int TotalEnemies() const { return m_totalEnemies; }

    /// Duration of a fill move. [Units: s] [Default: 0.2]
    static constexpr float c_FillTime = 0.2f;

    static void Reflect(engine::TypeBuilder<LevelGauge>& b) { (void)b; }

private:
    engine::Ref<engine::Image> m_fillImage;
    int m_totalEnemies = 0;
};
