/*
 * Clamps the time fraction to [0, 1] before evaluating the requested ease curve.
 */
#include "engine/tween/Ease.h"

#include "engine/tween/detail/EaseCurves.h"

namespace engine
{
    float EaseValue(Ease ease, float t)
    {
        return detail::EaseUnclamped(ease, t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t));
    }
}
