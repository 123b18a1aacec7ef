/*
 * Checks random picking and shuffling of lists, including how many random numbers each shuffle
 * uses. The generator is global, so tests seed it or set its next raw draw first, which makes
 * their results repeatable. Counting draws matters because one draw more or less would shift the
 * results of whatever draws next. The position test replays a shuffle by hand from the same
 * generator state and expects the same order.
 */
#include "core/ListUtils.h"

#include "engine/scene/support/RandomTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

TEST(ListUtils, RandomOfAOneElementListReturnsThatElement)
{
    engine::Random::InitState(1);
    std::vector<std::string> skies{"dusk"};
    // Compares addresses, so the function has to return a reference into the list and not to a
    // copy.
    EXPECT_EQ(&ListUtils::Random(skies), &skies[0]);
}

TEST(ListUtils, RandomReachesEveryElementAndOnlyThose)
{
    engine::Random::InitState(2);
    const std::vector<int> spells{10, 20, 30, 40};
    std::set<int> seen;
    // With four equally likely values, the chance of missing a given one in 200 picks is
    // (3/4)^200, which is practically zero; the fixed seed also makes the outcome the same on each
    // run.
    for (int i = 0; i < 200; ++i)
        seen.insert(ListUtils::Random(spells));
    EXPECT_EQ(seen, (std::set<int>{10, 20, 30, 40}));
}

TEST(ListUtils, RandomPicksTheLastElementWhenTheDrawIsHighest)
{
    const std::vector<int> spells{10, 20, 30};
    // The largest 32-bit draw is where scaling or rounding could give index 3, one past the end.
    // It has to give index 2, the value 30, and a draw of 0 has to give index 0.
    coretest::SetNextRawDraw(0xFFFFFFFFu);
    EXPECT_EQ(ListUtils::Random(spells), 30);
    coretest::SetNextRawDraw(0u);
    EXPECT_EQ(ListUtils::Random(spells), 10);
}

TEST(ListUtils, RandomOfAnEmptyListFailsWithOutOfRange)
{
    std::vector<int> empty;
    EXPECT_THROW(ListUtils::Random(empty), std::out_of_range);
}

TEST(ListUtils, ShuffleOfAOneElementListDrawsNothing)
{
    engine::Random::InitState(3);
    std::vector<int> one{7};
    const uint64_t before = engine::Random::DrawCount();
    ListUtils::Shuffle(one);
    EXPECT_EQ(engine::Random::DrawCount(), before);
    EXPECT_EQ(one, std::vector<int>{7});

    std::vector<int> none;
    ListUtils::Shuffle(none);
    EXPECT_EQ(engine::Random::DrawCount(), before);
}

TEST(ListUtils, ShuffleOfTwoElementsDrawsOnceAndEitherSwapsOrKeeps)
{
    engine::Random::InitState(4);
    std::set<std::vector<int>> outcomes;
    for (int i = 0; i < 64; ++i)
    {
        std::vector<int> pair{1, 2};
        const uint64_t before = engine::Random::DrawCount();
        ListUtils::Shuffle(pair);
        // One draw is used whether or not the pair ends up swapped, so the count depends on the
        // length and not on the outcome.
        ASSERT_EQ(engine::Random::DrawCount(), before + 1);
        outcomes.insert(pair);
    }
    EXPECT_EQ(outcomes, (std::set<std::vector<int>>{{1, 2}, {2, 1}}));
}

TEST(ListUtils, ShuffleDrawsOneLessThanTheCountAndKeepsEveryElement)
{
    engine::Random::InitState(5);
    std::vector<int> values{1, 2, 3, 4, 5, 6, 7, 8};
    const uint64_t before = engine::Random::DrawCount();
    ListUtils::Shuffle(values);
    // Eight elements take seven draws, since the last position has nothing left to choose from.
    // Sorting the result then shows that no value was lost or doubled.
    EXPECT_EQ(engine::Random::DrawCount(), before + 7);
    std::vector<int> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(ListUtils, ShuffleDrawsEachSwapFromItsOwnPositionToTheEnd)
{
    // Three elements: the first swap partner comes from [0, 3), the second from [1, 3), so the
    // element settled at position 0 never moves again.
    for (uint64_t seed = 0; seed < 50; ++seed)
    {
        engine::Random::InitState(seed);
        const engine::Random::State start = engine::Random::GetState();
        std::vector<char> shuffled{'a', 'b', 'c'};
        ListUtils::Shuffle(shuffled);

        // Rewinds the generator so that the two Range calls below get the same draws as the
        // shuffle did. With draws of 2 and 2, for example, "abc" becomes "cba" and then "cab".
        engine::Random::SetState(start);
        std::vector<char> expected{'a', 'b', 'c'};
        std::swap(expected[0], expected[static_cast<size_t>(engine::Random::Range(0, 3))]);
        std::swap(expected[1], expected[static_cast<size_t>(engine::Random::Range(1, 3))]);
        ASSERT_EQ(shuffled, expected) << "seed " << seed;
    }
}

TEST(ListUtils, ShuffleReplaysWithTheSameSeed)
{
    std::vector<int> a{1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::vector<int> b = a;
    engine::Random::InitState(99);
    ListUtils::Shuffle(a);
    // Seeded again because the first shuffle has moved the generator on.
    engine::Random::InitState(99);
    ListUtils::Shuffle(b);
    EXPECT_EQ(a, b);
}

TEST(ListUtils, ShuffleCanPutAnyElementAnywhere)
{
    engine::Random::InitState(6);
    std::set<std::pair<int, int>> placed; // (element, position)
    for (int run = 0; run < 300; ++run)
    {
        std::vector<int> values{0, 1, 2, 3};
        ListUtils::Shuffle(values);
        for (int pos = 0; pos < 4; ++pos)
            placed.insert({values[static_cast<size_t>(pos)], pos});
    }
    // Four values in four positions make 16 pairs, so this size means that each value was seen in
    // each position at least once.
    EXPECT_EQ(placed.size(), 16u);
}
