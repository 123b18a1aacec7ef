#pragma once

#include "engine/math/Random.h"

#include <cstdint>

namespace coretest
{
    /// Sets the shared generator so that its next raw draw is `raw`, to reach the exact ends of a
    /// range, which plain sampling hits once in millions of draws. Inverts the xoshiro128** output
    /// function: result = rotl(s1 * 5, 7) * 9.
    inline void SetNextRawDraw(uint32_t raw)
    {
        auto inverse = [](uint32_t a) {
            uint32_t x = a; // Newton's iteration doubles the correct low bits each step
            for (int i = 0; i < 5; ++i)
                x *= 2u - a * x;
            return x;
        };
        uint32_t rotated = raw * inverse(9u);
        uint32_t unrotated = (rotated >> 7) | (rotated << 25);
        engine::Random::State state = engine::Random::GetState();
        state.s[0] = 1u;
        state.s[1] = unrotated * inverse(5u);
        state.s[2] = 0u;
        state.s[3] = 0u;
        engine::Random::SetState(state);
    }
}
