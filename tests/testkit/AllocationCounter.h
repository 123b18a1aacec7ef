#pragma once

// Counts heap allocations of the whole program, for tests and benchmarks that check a path
// allocates nothing once warm. Linking `spellsling_alloc_counter` replaces the global operator new
// and delete of that program.

namespace spellsling::testkit
{
    class AllocationCounter
    {
    public:
        /// Allocations since the program started.
        static long Total();
        /// Resets the scoped count and starts counting.
        static void Start();
        /// Stops counting; returns the allocations made since `Start`.
        static long Stop();
        /// Writes the call stack of every counted allocation to standard error, to find where
        /// they come from. [Default: off]
        static void SetTrace(bool on);
    };
}
