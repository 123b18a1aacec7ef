#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace engine
{
    /// Sorts `items` by `less`, keeping equal items in their order, like `std::stable_sort`, but
    /// with the caller's `scratch` as its only buffer: a scratch vector kept from one frame to the
    /// next grows to the largest list once and the sort allocates nothing after that (the standard
    /// one asks the heap for a buffer on every call). Short lists are sorted in place.
    template <typename T, typename Less>
    void StableSort(std::vector<T>& items, std::vector<T>& scratch, Less less)
    {
        constexpr std::size_t c_InPlace = 24;
        const std::size_t n = items.size();
        if (n < 2)
            return;
        // Insertion sort: stable, and the fastest for a handful of items or a list already sorted.
        const auto insertionSort = [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin + 1; i < end; ++i)
            {
                if (!less(items[i], items[i - 1]))
                    continue;
                T moving = std::move(items[i]);
                std::size_t j = i;
                for (; j > begin && less(moving, items[j - 1]); --j)
                    items[j] = std::move(items[j - 1]);
                items[j] = std::move(moving);
            }
        };
        if (n <= c_InPlace)
        {
            insertionSort(0, n);
            return;
        }
        // Runs of c_InPlace sorted in place, then merged bottom up between the two buffers; a
        // merge takes from the left run while the right one is not less, which keeps the order.
        for (std::size_t begin = 0; begin < n; begin += c_InPlace)
            insertionSort(begin, begin + c_InPlace < n ? begin + c_InPlace : n);
        if (scratch.size() < n)
            scratch.resize(n);
        std::vector<T>* from = &items;
        std::vector<T>* to = &scratch;
        for (std::size_t width = c_InPlace; width < n; width *= 2)
        {
            for (std::size_t left = 0; left < n; left += 2 * width)
            {
                const std::size_t middle = left + width < n ? left + width : n;
                const std::size_t right = middle + width < n ? middle + width : n;
                std::size_t a = left, b = middle, out = left;
                while (a < middle && b < right)
                    (*to)[out++] = less((*from)[b], (*from)[a]) ? std::move((*from)[b++]) : std::move((*from)[a++]);
                while (a < middle)
                    (*to)[out++] = std::move((*from)[a++]);
                while (b < right)
                    (*to)[out++] = std::move((*from)[b++]);
            }
            std::swap(from, to);
        }
        if (from != &items)
            for (std::size_t i = 0; i < n; ++i)
                items[i] = std::move((*from)[i]);
    }
}
