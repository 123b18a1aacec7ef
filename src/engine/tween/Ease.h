#pragma once

#include <cstdint>

namespace engine
{
    /// Shapes of a tween's progress over its time fraction. Each maps 0 to 0 and 1 to 1; the
    /// back and elastic curves overshoot in between. A tween that sets none uses `OutQuad`.
    enum class Ease : uint8_t
    {
        Linear,
        InSine,
        OutSine,
        InOutSine,
        InQuad,
        OutQuad,
        InOutQuad,
        InCubic,
        OutCubic,
        InOutCubic,
        InQuart,
        OutQuart,
        InOutQuart,
        InQuint,
        OutQuint,
        InOutQuint,
        InExpo,
        OutExpo,
        InOutExpo,
        InCirc,
        OutCirc,
        InOutCirc,
        InBack,
        OutBack,
        InOutBack,
        InElastic,
        OutElastic,
        InOutElastic,
        InBounce,
        OutBounce,
        InOutBounce,
    };

    /// The ease every tween starts with.
    inline constexpr Ease c_DefaultEase = Ease::OutQuad;

    /// Progress of `ease` at time fraction `t` (clamped to [0, 1]).
    float EaseValue(Ease ease, float t);
}
