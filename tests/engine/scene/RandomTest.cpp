/*
 * Checks the engine's shared random generator: which bounds are included, what unusual bounds
 * give, and that a seed repeats its draws. Tests either seed it with InitState or force the next
 * raw 32-bit draw with SetNextRawDraw to hit an end exactly. Integer ranges leave out the upper
 * bound; float ranges can reach it.
 */
#include "engine/math/Random.h"

#include "support/RandomTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace
{
    class RandomIntRange : public ::testing::TestWithParam<std::tuple<int, int>>
    {
    };
}

TEST_P(RandomIntRange, IncludesTheLowerBoundAndExcludesTheUpper)
{
    auto [lo, hi] = GetParam();
    engine::Random::InitState(21);
    std::set<int> seen;
    // The widest range tested has ten values, so 2000 draws leave practically no chance of missing
    // one, and the fixed seed makes the outcome repeatable.
    for (int i = 0; i < 2000; ++i)
        seen.insert(engine::Random::Range(lo, hi));
    std::set<int> expected;
    for (int v = lo; v < hi; ++v)
        expected.insert(v);
    EXPECT_EQ(seen, expected);
}

INSTANTIATE_TEST_SUITE_P(Bounds, RandomIntRange,
                         ::testing::Values(std::make_tuple(0, 2), std::make_tuple(0, 3), std::make_tuple(-3, 1),
                                           std::make_tuple(5, 6), std::make_tuple(10, 20)));

TEST(Random, HighestRawDrawGivesTheValueJustBelowTheUpperBound)
{
    // The largest raw value must still map below the bound, to 2 for the range 0 to 3, and raw 0
    // must give the lower bound even when it is negative.
    coretest::SetNextRawDraw(0xFFFFFFFFu);
    EXPECT_EQ(engine::Random::Range(0, 3), 2);
    coretest::SetNextRawDraw(0u);
    EXPECT_EQ(engine::Random::Range(-4, 3), -4);
}

TEST(Random, EqualOrCrossedBoundsGiveTheLowerWithoutDrawing)
{
    engine::Random::InitState(1);
    // The count must not move: a draw spent on an empty range would shift each later value of a
    // seeded sequence.
    const uint64_t before = engine::Random::DrawCount();
    EXPECT_EQ(engine::Random::Range(5, 5), 5);
    EXPECT_EQ(engine::Random::Range(7, 3), 7);
    EXPECT_EQ(engine::Random::DrawCount(), before);
}

namespace
{
    class RandomFloatEnds : public ::testing::TestWithParam<std::tuple<float, float>>
    {
    };
}

TEST_P(RandomFloatEnds, BothEndsAreReachable)
{
    auto [lo, hi] = GetParam();
    coretest::SetNextRawDraw(0u);
    EXPECT_EQ(engine::Random::Range(lo, hi), lo);
    coretest::SetNextRawDraw(0xFFFFFFFFu);
    EXPECT_EQ(engine::Random::Range(lo, hi), hi);
    // The low 8 bits are cleared but the top 24 are still all ones, so the result must be the same
    // upper end as for 0xFFFFFFFF.
    coretest::SetNextRawDraw(0xFFFFFF00u);
    EXPECT_EQ(engine::Random::Range(lo, hi), hi) << "the top 24 bits decide";
}

// 0.1 and 0.7 have no exact binary form, so they test that rounding does not miss an end; equal
// bounds must give that one value.
INSTANTIATE_TEST_SUITE_P(Bounds, RandomFloatEnds,
                         ::testing::Values(std::make_tuple(-10.0f, 10.0f), std::make_tuple(0.0f, 1.0f),
                                           std::make_tuple(0.1f, 0.7f), std::make_tuple(3.0f, 3.0f)));

TEST(Random, FloatDrawsStayWithinTheBounds)
{
    engine::Random::InitState(8);
    for (int i = 0; i < 5000; ++i)
    {
        const float v = engine::Random::Range(0.1f, 0.7f);
        ASSERT_GE(v, 0.1f);
        ASSERT_LE(v, 0.7f);
    }
}

TEST(Random, SameSeedReplaysTheSameDraws)
{
    engine::Random::InitState(42);
    std::vector<int> first;
    for (int i = 0; i < 20; ++i)
        first.push_back(engine::Random::Range(0, 1000));
    engine::Random::InitState(42);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(engine::Random::Range(0, 1000), first[static_cast<size_t>(i)]);
}
