#pragma once

#include "engine/math/Random.h"

#include <cstddef>
#include <utility>
#include <vector>

/// Random picks and shuffles over lists, drawn from the engine's shared generator so that a seed
/// replays them.
class ListUtils
{
public:
    /// A uniform element of `ts`. The list must not be empty: an empty one throws
    /// std::out_of_range, as indexing past the end does.
    template <class T>
    static T& Random(std::vector<T>& ts)
    {
        return ts.at(static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(ts.size()))));
    }
    template <class T>
    static const T& Random(const std::vector<T>& ts)
    {
        return ts.at(static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(ts.size()))));
    }

    /// Shuffles in place with a forward Fisher-Yates pass: exactly n - 1 draws, none for n < 2.
    template <class T>
    static void Shuffle(std::vector<T>& ts)
    {
        const int n = static_cast<int>(ts.size());
        for (int k = 0; k + 1 < n; ++k)
        {
            const int j = engine::Random::Range(k, n);
            std::swap(ts[static_cast<std::size_t>(k)], ts[static_cast<std::size_t>(j)]);
        }
    }
};
