#pragma once

#include <cstdint>
#include <vector>

namespace engine
{
    /// The shared random generator (xoshiro128**). Every random choice of the game goes through it,
    /// so that a seed and an input script replay a run exactly. Integer draws include the lower and
    /// exclude the upper bound (equal bounds give the lower); float draws include both bounds.
    class Random
    {
    public:
        /// Re-seeds the shared generator.
        static void InitState(uint64_t seed);
        /// Integer in [minInclusive, maxExclusive); `minInclusive` when the bounds are equal or crossed.
        static int Range(int minInclusive, int maxExclusive);
        /// Float in [minInclusive, maxInclusive].
        static float Range(float minInclusive, float maxInclusive);
        /// Float in [0, 1], both included.
        static float Value();
        /// Raw 32 random bits.
        static uint32_t NextUInt();
        /// Number of draws since the last seed (for tests of draw counts).
        static uint64_t DrawCount();

        /// The state of the generator, to save and restore around a draw that must not disturb play.
        struct State
        {
            uint32_t s[4];
            uint64_t draws;
        };
        static State GetState();
        static void SetState(const State& state);
    };
}
