/*
 * Keeps one process-wide xoshiro128** generator and derives integer and float draws from it. Every
 * draw goes through NextUInt, which advances the four state words and the draw counter together.
 * Replays therefore depend on the number and order of calls as well as on the seed.
 */
#include "engine/math/Random.h"

namespace engine
{
    namespace
    {
        // A fixed seed gives draws made before InitState the same sequence in each run.
        Random::State s_state = [] {
            Random::State st{};
            uint64_t x = 0x5EED5EED12345678ull;
            for (auto& w : st.s)
            {
                // splitmix64 to spread the seed over the state.
                x += 0x9E3779B97F4A7C15ull;
                uint64_t z = x;
                z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
                z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
                w = static_cast<uint32_t>(z ^ (z >> 31));
            }
            st.draws = 0;
            return st;
        }();

        inline uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
    }

    void Random::InitState(uint64_t seed)
    {
        uint64_t x = seed;
        for (auto& w : s_state.s)
        {
            x += 0x9E3779B97F4A7C15ull;
            uint64_t z = x;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            w = static_cast<uint32_t>(z ^ (z >> 31));
        }
        // An all-zero state would yield zeros for ever.
        if ((s_state.s[0] | s_state.s[1] | s_state.s[2] | s_state.s[3]) == 0)
            s_state.s[0] = 1;
        s_state.draws = 0;
    }

    uint32_t Random::NextUInt()
    {
        uint32_t* s = s_state.s;
        // The result is taken from s[1] before the step changes it; reordering these lines would
        // change every sequence.
        uint32_t result = Rotl(s[1] * 5, 7) * 9;
        uint32_t t = s[1] << 9;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = Rotl(s[3], 11);
        ++s_state.draws;
        return result;
    }

    int Random::Range(int minInclusive, int maxExclusive)
    {
        // Returns without a draw, so an empty range does not advance the sequence.
        if (maxExclusive <= minInclusive)
            return minInclusive;
        // Widened to 64 bits because the span of two ints can exceed an int. For Range(0, 10), a
        // raw draw of 0x80000000 gives 5.
        uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
        // Multiply-shift maps 32 bits onto the span without a modulo bias worth noticing.
        uint64_t r = (static_cast<uint64_t>(NextUInt()) * span) >> 32;
        return static_cast<int>(minInclusive + static_cast<int64_t>(r));
    }

    float Random::Value()
    {
        // 24 bits give every representable step in [0, 1], with both ends reachable.
        return static_cast<float>(NextUInt() >> 8) / static_cast<float>((1u << 24) - 1u);
    }

    float Random::Range(float minInclusive, float maxInclusive)
    {
        float t = Value();
        // Returns the bound itself, since the sum below could round to a value beside it. Unlike
        // the integer version, equal bounds still use up a draw.
        if (t >= 1.0f)
            return maxInclusive;
        return minInclusive + (maxInclusive - minInclusive) * t;
    }

    uint64_t Random::DrawCount() { return s_state.draws; }
    Random::State Random::GetState() { return s_state; }
    // Restores the draw count too, so draws made in between leave no trace.
    void Random::SetState(const State& state) { s_state = state; }
}
