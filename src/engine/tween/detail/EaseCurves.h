/*
 * Maps a normalized time in [0, 1] to an eased progress, with one `switch` case per curve. Power
 * curves share small helpers, and the bounce family is built from a single out-bounce function.
 * Out curves mirror the in curves as 1 - f(1 - t), and in-out curves squeeze one half into each
 * side of t = 0.5, where both halves meet at 0.5. Back and elastic results leave [0, 1] on
 * purpose, so callers must not assume a bounded result.
 */
#pragma once

#include "engine/tween/Ease.h"

#include <cmath>

namespace engine::detail
{
    // The ease curves, inline so the tween runner's per-frame loop can fold them in.

    inline constexpr float c_EasePi = 3.14159265358979323846f;
    // Sets how far the back curves overshoot: `InBack` dips to about -0.1 near t = 0.42, and
    // `OutBack` peaks at about 1.1.
    inline constexpr float c_EaseBack = 1.70158f;
    // The in-out form halves its output, so the larger factor, about 2.595, keeps the dip near
    // -0.1 on each side.
    inline constexpr float c_EaseBackInOut = c_EaseBack * 1.525f;
    // Despite the name, a factor in radians: the sine argument runs with 10t, so one oscillation
    // spans 3 / 10 = 0.3 of the time. The in-out factor below, used with 20t, gives 4.5 / 20 =
    // 0.225.
    inline constexpr float c_EaseElasticPeriod = 2.0f * c_EasePi / 3.0f;
    inline constexpr float c_EaseElasticInOutPeriod = 2.0f * c_EasePi / 4.5f;

    // Repeated multiplication keeps the sign of `t` for odd `n`, which `OutBack` relies on when it
    // cubes t - 1. An `n` of 0 gives 1.
    inline float EasePow(float t, int n)
    {
        float r = 1.0f;
        for (int i = 0; i < n; ++i)
            r *= t;
        return r;
    }
    inline float EaseIn(float t, int n) { return EasePow(t, n); }
    inline float EaseOut(float t, int n) { return 1.0f - EasePow(1.0f - t, n); }
    inline float EaseInOut(float t, int n)
    {
        // The factor 2^(n-1) makes the first half end at 0.5, where the second starts. For n = 2,
        // t = 0.25 gives 2 * 0.0625 = 0.125 and t = 0.75 gives 1 - 0.25 * 0.5 = 0.875.
        return t < 0.5f ? EasePow(2.0f, n - 1) * EasePow(t, n) : 1.0f - EasePow(-2.0f * t + 2.0f, n) * 0.5f;
    }

    inline float EaseOutBounce(float t)
    {
        // n equals d squared, so the first parabola reaches exactly 1 at t = 1/d. Each later arc
        // is centred on its own offset and lifted so that it also touches 1 at both ends: the
        // second has half-width 0.5/d, giving 0.25 + 0.75. Changing one constant alone breaks
        // these joins.
        constexpr float n = 7.5625f;
        constexpr float d = 2.75f;
        if (t < 1.0f / d)
            return n * t * t;
        if (t < 2.0f / d)
        {
            t -= 1.5f / d;
            return n * t * t + 0.75f;
        }
        if (t < 2.5f / d)
        {
            t -= 2.25f / d;
            return n * t * t + 0.9375f;
        }
        t -= 2.625f / d;
        return n * t * t + 0.984375f;
    }

    /// `EaseValue` without the clamp: `t` must lie in [0, 1].
    inline float EaseUnclamped(Ease ease, float t)
    {
        // Outside [0, 1] the circular curves can take the square root of a negative number and
        // return NaN.
        switch (ease)
        {
        case Ease::Linear: return t;
        case Ease::InSine: return 1.0f - std::cos(t * c_EasePi * 0.5f);
        case Ease::OutSine: return std::sin(t * c_EasePi * 0.5f);
        case Ease::InOutSine: return -(std::cos(c_EasePi * t) - 1.0f) * 0.5f;
        case Ease::InQuad: return EaseIn(t, 2);
        case Ease::OutQuad: return EaseOut(t, 2);
        case Ease::InOutQuad: return EaseInOut(t, 2);
        case Ease::InCubic: return EaseIn(t, 3);
        case Ease::OutCubic: return EaseOut(t, 3);
        case Ease::InOutCubic: return EaseInOut(t, 3);
        case Ease::InQuart: return EaseIn(t, 4);
        case Ease::OutQuart: return EaseOut(t, 4);
        case Ease::InOutQuart: return EaseInOut(t, 4);
        case Ease::InQuint: return EaseIn(t, 5);
        case Ease::OutQuint: return EaseOut(t, 5);
        case Ease::InOutQuint: return EaseInOut(t, 5);
        // The exponential only approaches zero: at t = 0 it would give 2^-10, about 0.001, so the
        // endpoint is returned exactly.
        case Ease::InExpo: return t == 0.0f ? 0.0f : std::exp2(10.0f * t - 10.0f);
        case Ease::OutExpo: return t == 1.0f ? 1.0f : 1.0f - std::exp2(-10.0f * t);
        case Ease::InOutExpo:
            if (t == 0.0f || t == 1.0f)
                return t;
            return t < 0.5f ? std::exp2(20.0f * t - 10.0f) * 0.5f : (2.0f - std::exp2(-20.0f * t + 10.0f)) * 0.5f;
        case Ease::InCirc: return 1.0f - std::sqrt(1.0f - t * t);
        case Ease::OutCirc: return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f));
        case Ease::InOutCirc:
            return t < 0.5f ? (1.0f - std::sqrt(1.0f - 4.0f * t * t)) * 0.5f
                            : (std::sqrt(1.0f - EasePow(-2.0f * t + 2.0f, 2)) + 1.0f) * 0.5f;
        case Ease::InBack: return (c_EaseBack + 1.0f) * t * t * t - c_EaseBack * t * t;
        case Ease::OutBack: return 1.0f + (c_EaseBack + 1.0f) * EasePow(t - 1.0f, 3) + c_EaseBack * EasePow(t - 1.0f, 2);
        case Ease::InOutBack:
            return t < 0.5f ? (EasePow(2.0f * t, 2) * ((c_EaseBackInOut + 1.0f) * 2.0f * t - c_EaseBackInOut)) * 0.5f
                            : (EasePow(2.0f * t - 2.0f, 2) * ((c_EaseBackInOut + 1.0f) * (2.0f * t - 2.0f) + c_EaseBackInOut) +
                               2.0f) *
                                  0.5f;
        case Ease::InElastic:
            // The decaying sine misses one endpoint by about 0.0005, here at t = 0 and in
            // `OutElastic` at t = 1; returning `t` makes both ends exact.
            if (t == 0.0f || t == 1.0f)
                return t;
            return -std::exp2(10.0f * t - 10.0f) * std::sin((10.0f * t - 10.75f) * c_EaseElasticPeriod);
        case Ease::OutElastic:
            if (t == 0.0f || t == 1.0f)
                return t;
            return std::exp2(-10.0f * t) * std::sin((10.0f * t - 0.75f) * c_EaseElasticPeriod) + 1.0f;
        case Ease::InOutElastic:
            if (t == 0.0f || t == 1.0f)
                return t;
            return t < 0.5f ? -(std::exp2(20.0f * t - 10.0f) * std::sin((20.0f * t - 11.125f) * c_EaseElasticInOutPeriod)) * 0.5f
                            : (std::exp2(-20.0f * t + 10.0f) * std::sin((20.0f * t - 11.125f) * c_EaseElasticInOutPeriod)) * 0.5f +
                                  1.0f;
        case Ease::InBounce: return 1.0f - EaseOutBounce(1.0f - t);
        case Ease::OutBounce: return EaseOutBounce(t);
        case Ease::InOutBounce:
            // Each half runs a full bounce at double speed and half height: t = 0.25 gives (1 -
            // 0.765625) * 0.5, about 0.117.
            return t < 0.5f ? (1.0f - EaseOutBounce(1.0f - 2.0f * t)) * 0.5f : (1.0f + EaseOutBounce(2.0f * t - 1.0f)) * 0.5f;
        }
        // An ease value that matches no case behaves as linear.
        return t;
    }
}
