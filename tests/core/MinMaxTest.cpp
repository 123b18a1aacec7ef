/*
 * Pins down how the two range types draw random values, using fixed seeds or a forced raw draw.
 * The int range leaves its upper bound out unless both bounds are equal, while the float range can
 * return both of its ends. The last tests cover the stored bounds, their zero defaults and filling
 * a range from JSON through the type registry.
 */
#include "core/CoreTypes.h"
#include "core/MinMaxFloat.h"
#include "core/MinMaxInt.h"
#include "engine/scene/ContentValue.h"
#include "engine/scene/Reflection.h"

#include "engine/scene/support/RandomTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using Vexa::Types::MinMaxFloat;
using Vexa::Types::MinMaxInt;

namespace
{
    struct IntRangeCase
    {
        int Min;
        int Max;
        std::set<int> Values;
    };

    class MinMaxIntValue : public ::testing::TestWithParam<IntRangeCase>
    {
    };
}

TEST_P(MinMaxIntValue, DrawsFromMinIncludedToMaxExcluded)
{
    engine::Random::InitState(7);
    const IntRangeCase& c = GetParam();
    const MinMaxInt range(c.Min, c.Max);
    std::set<int> seen;
    for (int i = 0; i < 400; ++i)
        seen.insert(range.value());
    // Set equality fails on a value outside the range and also on an expected value that 400 draws
    // never hit. For {-2, 2} the set must be exactly -2, -1, 0 and 1.
    EXPECT_EQ(seen, c.Values);
}

INSTANTIATE_TEST_SUITE_P(Ranges, MinMaxIntValue,
                         ::testing::Values(IntRangeCase{3, 4, {3}}, IntRangeCase{1, 3, {1, 2}}, IntRangeCase{5, 5, {5}},
                                           IntRangeCase{-2, 2, {-2, -1, 0, 1}}));

TEST(MinMaxInt, EveryReadDrawsAgain)
{
    engine::Random::InitState(3);
    const MinMaxInt range(0, 1000);
    const uint64_t before = engine::Random::DrawCount();
    const int first = range.value();
    const int second = range.value();
    // The count shows that each read consumes one draw; the inequality below also depends on what
    // seed 3 yields.
    EXPECT_EQ(engine::Random::DrawCount(), before + 2);
    EXPECT_NE(first, second);
}

TEST(MinMaxFloat, StaysWithinBothBounds)
{
    engine::Random::InitState(11);
    const MinMaxFloat range(-10.0f, 10.0f);
    for (int i = 0; i < 1000; ++i)
    {
        const float v = range.value();
        ASSERT_GE(v, -10.0f);
        ASSERT_LE(v, 10.0f);
    }
}

TEST(MinMaxFloat, CanYieldBothEnds)
{
    const MinMaxFloat range(-10.0f, 10.0f);
    // Forces the lowest and highest 32-bit raw values, which seeded sampling would hardly ever
    // reach.
    coretest::SetNextRawDraw(0u);
    EXPECT_EQ(range.value(), -10.0f);
    coretest::SetNextRawDraw(0xFFFFFFFFu);
    EXPECT_EQ(range.value(), 10.0f);
}

TEST(MinMaxFloat, EqualBoundsGiveThatValue)
{
    engine::Random::InitState(5);
    EXPECT_EQ(MinMaxFloat(2.5f, 2.5f).value(), 2.5f);
}

TEST(MinMax, ConstructorsStoreTheBoundsAndDefaultsAreZero)
{
    const MinMaxInt zones(3, 4);
    EXPECT_EQ(zones.min, 3);
    EXPECT_EQ(zones.max, 4);
    const MinMaxFloat speed(0.5f, 1.5f);
    EXPECT_EQ(speed.min, 0.5f);
    EXPECT_EQ(speed.max, 1.5f);
    EXPECT_EQ(MinMaxInt().min, 0);
    EXPECT_EQ(MinMaxFloat().max, 0.0f);
}

TEST(MinMax, RangesReadFromContentByFieldName)
{
    RegisterCoreTypes();
    const engine::TypeInfo* info = engine::TypeRegistry::Get().Find<MinMaxInt>();
    ASSERT_NE(info, nullptr);
    engine::ContentValue value;
    std::string error;
    ASSERT_TRUE(engine::ContentValue::Parse(R"({"min": 1, "max": 3})", "enemy.json", value, error)) << error;
    // 9 differs from the JSON numbers and from the zero defaults, so 1 and 3 can only come from
    // the read.
    MinMaxInt health(9, 9);
    engine::ReadContext ctx(nullptr);

    ASSERT_TRUE(info->ReadFields(value, &health, ctx)) << ctx.Error();

    EXPECT_EQ(health.min, 1);
    EXPECT_EQ(health.max, 3);
}
