#pragma once

#include <cstdio>
#include <cstdlib>

/// Stops the fuzzer with a message when an invariant of a reader's result breaks, so that a wrong
/// answer is found like a crash (libFuzzer keeps the input that did it).
#define FUZZ_CHECK(cond, what)                                                                                         \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(cond))                                                                                                   \
        {                                                                                                              \
            std::fprintf(stderr, "fuzz check failed: %s (%s)\n", what, #cond);                                         \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)
