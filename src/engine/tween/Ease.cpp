#include "engine/tween/Ease.h"

#include <cmath>

namespace engine
{
    namespace
    {
        constexpr float c_Pi = 3.14159265358979323846f;
        constexpr float c_Back = 1.70158f;
        constexpr float c_BackInOut = c_Back * 1.525f;
        constexpr float c_ElasticPeriod = 2.0f * c_Pi / 3.0f;
        constexpr float c_ElasticInOutPeriod = 2.0f * c_Pi / 4.5f;

        float Pow(float t, int n)
        {
            float r = 1.0f;
            for (int i = 0; i < n; ++i)
                r *= t;
            return r;
        }
        float InPow(float t, int n) { return Pow(t, n); }
        float OutPow(float t, int n) { return 1.0f - Pow(1.0f - t, n); }
        float InOutPow(float t, int n)
        {
            return t < 0.5f ? Pow(2.0f, n - 1) * Pow(t, n) : 1.0f - Pow(-2.0f * t + 2.0f, n) * 0.5f;
        }

        float OutBounce(float t)
        {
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
    }

    float EaseValue(Ease ease, float t)
    {
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        switch (ease)
        {
        case Ease::Linear: return t;
        case Ease::InSine: return 1.0f - std::cos(t * c_Pi * 0.5f);
        case Ease::OutSine: return std::sin(t * c_Pi * 0.5f);
        case Ease::InOutSine: return -(std::cos(c_Pi * t) - 1.0f) * 0.5f;
        case Ease::InQuad: return InPow(t, 2);
        case Ease::OutQuad: return OutPow(t, 2);
        case Ease::InOutQuad: return InOutPow(t, 2);
        case Ease::InCubic: return InPow(t, 3);
        case Ease::OutCubic: return OutPow(t, 3);
        case Ease::InOutCubic: return InOutPow(t, 3);
        case Ease::InQuart: return InPow(t, 4);
        case Ease::OutQuart: return OutPow(t, 4);
        case Ease::InOutQuart: return InOutPow(t, 4);
        case Ease::InQuint: return InPow(t, 5);
        case Ease::OutQuint: return OutPow(t, 5);
        case Ease::InOutQuint: return InOutPow(t, 5);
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
                            : (std::sqrt(1.0f - Pow(-2.0f * t + 2.0f, 2)) + 1.0f) * 0.5f;
        case Ease::InBack: return (c_Back + 1.0f) * t * t * t - c_Back * t * t;
        case Ease::OutBack:
            return 1.0f + (c_Back + 1.0f) * Pow(t - 1.0f, 3) + c_Back * Pow(t - 1.0f, 2);
        case Ease::InOutBack:
            return t < 0.5f ? (Pow(2.0f * t, 2) * ((c_BackInOut + 1.0f) * 2.0f * t - c_BackInOut)) * 0.5f
                            : (Pow(2.0f * t - 2.0f, 2) * ((c_BackInOut + 1.0f) * (2.0f * t - 2.0f) + c_BackInOut) + 2.0f) * 0.5f;
        case Ease::InElastic:
            if (t == 0.0f || t == 1.0f)
                return t;
            return -std::exp2(10.0f * t - 10.0f) * std::sin((10.0f * t - 10.75f) * c_ElasticPeriod);
        case Ease::OutElastic:
            if (t == 0.0f || t == 1.0f)
                return t;
            return std::exp2(-10.0f * t) * std::sin((10.0f * t - 0.75f) * c_ElasticPeriod) + 1.0f;
        case Ease::InOutElastic:
            if (t == 0.0f || t == 1.0f)
                return t;
            return t < 0.5f ? -(std::exp2(20.0f * t - 10.0f) * std::sin((20.0f * t - 11.125f) * c_ElasticInOutPeriod)) * 0.5f
                            : (std::exp2(-20.0f * t + 10.0f) * std::sin((20.0f * t - 11.125f) * c_ElasticInOutPeriod)) * 0.5f + 1.0f;
        case Ease::InBounce: return 1.0f - OutBounce(1.0f - t);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? (1.0f - OutBounce(1.0f - 2.0f * t)) * 0.5f : (1.0f + OutBounce(2.0f * t - 1.0f)) * 0.5f;
        }
        return t;
    }
}
