/*
 * Checks engine::StableSort against std::stable_sort on lists of many sizes, with many or few
 * equal keys. Items carry their first position beside the key, so two equal keys that change
 * places make the comparison fail. The scratch vector is handed in by the caller and kept between
 * sorts, and the last test checks that its memory is used again.
 */
#include "engine/scene/StableSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
    struct Item
    {
        int Key = 0;
        int Order = 0;
        // Compares Order as well as Key, so a result that is sorted but not stable counts as
        // wrong.
        bool operator==(const Item&) const = default;
    };

    // Leaves Order out, so the sort cannot see it and has to keep ties in place by itself.
    bool ByKey(const Item& a, const Item& b) { return a.Key < b.Key; }

    struct SortCase
    {
        int Count;
        int Keys;   // distinct keys, few of them for many ties
    };

    class StableSortTest : public ::testing::TestWithParam<SortCase>
    {
    };

    // Makes the same list for the same seed. The unsigned seed wraps around without harm, and keys
    // must be at least 1 because it is a divisor.
    std::vector<Item> Shuffled(int count, int keys, std::uint32_t seed)
    {
        std::vector<Item> items;
        for (int i = 0; i < count; ++i)
        {
            // The low bits of such a generator repeat after short periods, so they are shifted out
            // before the remainder is taken.
            seed = seed * 1664525u + 1013904223u;
            items.push_back(Item{static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(keys)), i});
        }
        return items;
    }

    TEST_P(StableSortTest, SortsLikeTheStandardStableSort)
    {
        const SortCase c = GetParam();
        // Shared by the three seeds, so later sorts start with a scratch that still holds old
        // items.
        std::vector<Item> scratch;
        for (std::uint32_t seed : {1u, 7u, 12345u})
        {
            std::vector<Item> items = Shuffled(c.Count, c.Keys, seed);
            std::vector<Item> expected = items;
            std::stable_sort(expected.begin(), expected.end(), ByKey);
            engine::StableSort(items, scratch, ByKey);
            EXPECT_EQ(items, expected) << c.Count << " items, seed " << seed;
        }
    }

    TEST_P(StableSortTest, KeepsSortedAndReversedListsRight)
    {
        const SortCase c = GetParam();
        std::vector<Item> items;
        // The keys fall in repeated runs: 100 items with 7 keys begin 2, 1, 0, 6, 5. With 1000 of
        // each, the list is one long descent after a leading 0.
        for (int i = 0; i < c.Count; ++i)
            items.push_back(Item{(c.Count - i) % c.Keys, i});
        std::vector<Item> expected = items;
        std::stable_sort(expected.begin(), expected.end(), ByKey);
        std::vector<Item> scratch;
        engine::StableSort(items, scratch, ByKey);
        EXPECT_EQ(items, expected);
        // Sorting what is already sorted changes nothing.
        engine::StableSort(items, scratch, ByKey);
        EXPECT_EQ(items, expected);
    }

    // Covers the empty list, a single item, and neighbouring sizes such as 23, 24 and 25, from
    // many ties to few.
    INSTANTIATE_TEST_SUITE_P(Sizes, StableSortTest,
        ::testing::Values(SortCase{0, 1}, SortCase{1, 1}, SortCase{2, 2}, SortCase{23, 3}, SortCase{24, 5},
            SortCase{25, 2}, SortCase{49, 4}, SortCase{100, 7}, SortCase{1000, 10}, SortCase{1000, 1000}));

    TEST(StableSort, ReusesTheScratchOfAnEarlierSort)
    {
        std::vector<Item> scratch;
        std::vector<Item> items = Shuffled(500, 9, 3);
        engine::StableSort(items, scratch, ByKey);
        const Item* buffer = scratch.data();
        const std::size_t capacity = scratch.capacity();
        // Shorter than the first list, so the room already there is enough. An unchanged address
        // and capacity show that the scratch was neither reallocated nor left exchanged with the
        // list's own buffer.
        std::vector<Item> again = Shuffled(400, 9, 4);
        engine::StableSort(again, scratch, ByKey);
        EXPECT_EQ(scratch.data(), buffer);
        EXPECT_EQ(scratch.capacity(), capacity);
    }
}
