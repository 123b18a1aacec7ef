/*
 * Checks the easing curves twice against one table of expected values: directly through EaseValue,
 * and through a running tween that stops at the same fraction of its duration. The direct check
 * shows whether a curve's formula is right, the tween check whether the tween applies it to its
 * range. Two further tests cover the ends of the curves and fractions outside 0 to 1.
 */
#include "engine/scene/Engine.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tweens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using engine::Ease;

namespace
{
    struct EaseCase
    {
        // Becomes part of the test's name, so it may hold only characters that GoogleTest accepts
        // there.
        const char* Name;
        Ease Curve;
        float Fraction;
        // Progress as a share of the whole change; the Back and Elastic curves go below 0 or above
        // 1 on the way.
        float Expected;
    };

    // GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
    // EaseCase.
    void PrintTo(const EaseCase& c, std::ostream* os) { *os << c.Name << "@" << c.Fraction; }

    class EaseAtFraction : public ::testing::TestWithParam<EaseCase>
    {
    };

    // Expected values worked out by hand from each curve's closed form.
    const EaseCase c_Cases[] = {
        {"Linear", Ease::Linear, 0.25f, 0.25f},
        {"InQuad", Ease::InQuad, 0.5f, 0.25f},
        {"OutQuad", Ease::OutQuad, 0.5f, 0.75f},
        {"OutQuad", Ease::OutQuad, 0.25f, 0.4375f},
        {"InOutQuad", Ease::InOutQuad, 0.25f, 0.125f},
        {"InOutQuad", Ease::InOutQuad, 0.75f, 0.875f},
        {"InCubic", Ease::InCubic, 0.5f, 0.125f},
        {"OutCubic", Ease::OutCubic, 0.5f, 0.875f},
        {"InOutCubic", Ease::InOutCubic, 0.25f, 0.0625f},
        {"InQuart", Ease::InQuart, 0.5f, 0.0625f},
        {"OutQuart", Ease::OutQuart, 0.5f, 0.9375f},
        {"InQuint", Ease::InQuint, 0.5f, 0.03125f},
        {"OutQuint", Ease::OutQuint, 0.5f, 0.96875f},
        {"InOutQuint", Ease::InOutQuint, 0.75f, 0.984375f},
        {"InSine", Ease::InSine, 0.5f, 0.29289322f},
        {"OutSine", Ease::OutSine, 0.5f, 0.70710678f},
        {"InOutSine", Ease::InOutSine, 0.25f, 0.14644661f},
        {"InExpo", Ease::InExpo, 0.5f, 0.03125f},
        {"OutExpo", Ease::OutExpo, 0.5f, 0.96875f},
        {"InOutExpo", Ease::InOutExpo, 0.25f, 0.015625f},
        {"InCirc", Ease::InCirc, 0.5f, 0.13397460f},
        {"OutCirc", Ease::OutCirc, 0.5f, 0.86602540f},
        {"InOutCirc", Ease::InOutCirc, 0.25f, 0.06698730f},
        {"InBack", Ease::InBack, 0.5f, -0.08769750f},
        {"OutBack", Ease::OutBack, 0.5f, 1.08769750f},
        {"InOutBack", Ease::InOutBack, 0.25f, -0.09968184f},
        {"OutElastic", Ease::OutElastic, 0.5f, 1.015625f},
        {"InElastic", Ease::InElastic, 0.5f, -0.015625f},
        {"OutBounce", Ease::OutBounce, 0.5f, 0.765625f},
        {"InBounce", Ease::InBounce, 0.5f, 0.234375f},
        {"InOutBounce", Ease::InOutBounce, 0.25f, 0.1171875f},
    };
}

TEST_P(EaseAtFraction, CurveGivesTheExpectedProgress)
{
    const EaseCase& c = GetParam();
    EXPECT_NEAR(engine::EaseValue(c.Curve, c.Fraction), c.Expected, 1e-5f);
}

TEST_P(EaseAtFraction, TweenWritesTheEasedValueAtThatFraction)
{
    const EaseCase& c = GetParam();
    engine::Engine engine;
    float value = 0.0f;
    engine::Tweens::To([&] { return value; }, [&](float v) { value = v; }, 10.0f, 2.0f).SetEase(c.Curve);
    // Frames of 0.125 s add up exactly, so the tween stands exactly at the fraction.
    const int frames = static_cast<int>(std::lround(c.Fraction * 2.0f / 0.125f));
    // The tween lasts 2 s, so fraction 0.25 is 0.5 s, or 4 frames, and 0.75 is 12. A new case
    // needs a fraction that is a multiple of 0.0625 to land on a whole frame.
    engine.RunFrames(frames, 0.125f);
    // The tween runs from 0 to 10, so InBack at one half should stand near -0.877, which also
    // shows that overshoot is not clamped.
    EXPECT_NEAR(value, 10.0f * c.Expected, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Curves, EaseAtFraction, ::testing::ValuesIn(c_Cases),
                         [](const ::testing::TestParamInfo<EaseCase>& info) {
                             // The index keeps names unique, as GoogleTest requires: OutQuad is
                             // listed twice and gives OutQuad_2 and OutQuad_3.
                             return std::string(info.param.Name) + "_" + std::to_string(info.index);
                         });

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOne)
{
    // Relies on InOutBounce being the last enumerator and on values without gaps from 0; a curve
    // added after it would not be tested here.
    for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i)
    {
        const Ease e = static_cast<Ease>(i);
        EXPECT_NEAR(engine::EaseValue(e, 0.0f), 0.0f, 1e-6f) << "ease " << i;
        EXPECT_NEAR(engine::EaseValue(e, 1.0f), 1.0f, 1e-6f) << "ease " << i;
    }
}

TEST(Ease, FractionsOutsideTheUnitRangeAreClamped)
{
    // Unclamped, the OutQuad formula 1 - (1 - t)² would give -1.25 here and 0.75 for 1.5, so both
    // checks can tell clamping from its absence.
    EXPECT_FLOAT_EQ(engine::EaseValue(Ease::OutQuad, -0.5f), 0.0f);
    EXPECT_FLOAT_EQ(engine::EaseValue(Ease::OutQuad, 1.5f), 1.0f);
}
