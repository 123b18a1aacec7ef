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

        /// Keeps the call stack of each counted allocation (up to `c_RecordRoom` of them, in a
        /// buffer of its own, so that keeping them allocates nothing), each with the tag given
        /// here, to be looked at once the counting is over. [Default: off]
        static void SetRecord(bool on, int tag = 0);
        /// Forgets every recorded stack.
        static void ClearRecords();
        static constexpr int c_RecordRoom = 4096;
        static constexpr int c_RecordDepth = 20;
        struct Record
        {
            int Tag = 0;
            int Depth = 0;
            void* Frames[c_RecordDepth] = {};
        };
        /// The stacks recorded so far (the oldest first), and how many went unrecorded for want of room.
        static int RecordCount();
        static const Record& RecordAt(int index);
        static long RecordsLost();
        /// Forgets what was recorded after `RecordCount` and `RecordsLost` gave these.
        static void RewindRecords(int count, long lost);
    };
}
