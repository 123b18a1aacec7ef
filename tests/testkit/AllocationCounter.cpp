/*
 * Replaces the program's global operator new and delete with versions over malloc and free that
 * count allocations. Each replaced new goes through `Allocate` or `AllocateAligned` into `Count`,
 * which raises the running total and, between `Start` and `Stop`, a scoped count; only inside that
 * stretch can a call stack be printed or kept. The switches and counts are process-wide, so one
 * thread's `Start` also counts the allocations of other threads. Relaxed atomics keep the counts
 * exact but order no other memory, so read records once the counted threads have finished.
 */
#include "AllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include <execinfo.h>
#include <unistd.h>

namespace
{
    // Constant-initialised, so allocations made by static constructors before main are counted
    // correctly.
    std::atomic<long> s_total{0};
    std::atomic<long> s_scoped{0};
    std::atomic<bool> s_counting{false};
    std::atomic<bool> s_trace{false};
    std::atomic<bool> s_record{false};
    std::atomic<int> s_recordTag{0};
    // Per thread, so that one thread unwinding its stack does not suppress the stacks of others.
    thread_local bool t_tracing = false;

    using Record = spellsling::testkit::AllocationCounter::Record;
    Record s_records[spellsling::testkit::AllocationCounter::c_RecordRoom];
    std::atomic<int> s_recordCount{0};
    std::atomic<long> s_recordsLost{0};

    // An allocation made by `backtrace` itself comes back here through `Count`; the flag ends that
    // recursion before a slot is taken, though the allocation is still counted.
    void Keep()
    {
        if (t_tracing)
            return;
        const int slot = s_recordCount.fetch_add(1, std::memory_order_relaxed);
        if (slot >= spellsling::testkit::AllocationCounter::c_RecordRoom)
        {
            // Gives the claimed number back so the count settles at the room: with 4096 records
            // kept, the next caller gets slot 4096, is refused, and the count returns to 4096.
            s_recordCount.fetch_sub(1, std::memory_order_relaxed);
            s_recordsLost.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        t_tracing = true;
        Record& record = s_records[slot];
        record.Tag = s_recordTag.load(std::memory_order_relaxed);
        // Only the first `Depth` frames belong to this record; a reused slot may hold older
        // addresses after them.
        record.Depth = backtrace(record.Frames, spellsling::testkit::AllocationCounter::c_RecordDepth);
        t_tracing = false;
    }

    void Trace()
    {
        // The unwinder may allocate on its first use: that allocation is not traced again.
        if (t_tracing)
            return;
        t_tracing = true;
        void* frames[24];
        const int n = backtrace(frames, 24);
        static const char c_Mark[] = "-- allocation\n";
        (void)!write(2, c_Mark, sizeof(c_Mark) - 1);
        // Writes straight to the descriptor, whereas `backtrace_symbols` would return its strings
        // in malloc'ed memory.
        backtrace_symbols_fd(frames, n, 2);
        t_tracing = false;
    }

    void Count()
    {
        s_total.fetch_add(1, std::memory_order_relaxed);
        if (s_counting.load(std::memory_order_relaxed))
        {
            s_scoped.fetch_add(1, std::memory_order_relaxed);
            if (s_trace.load(std::memory_order_relaxed))
                Trace();
            if (s_record.load(std::memory_order_relaxed))
                Keep();
        }
    }

    void* Allocate(std::size_t size)
    {
        Count();
        // malloc(0) may return null, which would look like a failure here, so an empty request
        // asks for one byte.
        if (void* p = std::malloc(size ? size : 1))
            return p;
        throw std::bad_alloc();
    }

    void* AllocateAligned(std::size_t size, std::align_val_t alignment)
    {
        Count();
        // For 40 bytes aligned to 32, (40 + 31) / 32 * 32 gives 64; a size of 0 counts as 1 and
        // gives 32.
        const auto align = static_cast<std::size_t>(alignment);
        // aligned_alloc wants a size that is a multiple of the alignment.
        const std::size_t rounded = (std::max<std::size_t>(size, 1) + align - 1) / align * align;
        if (void* p = std::aligned_alloc(align, rounded))
            return p;
        throw std::bad_alloc();
    }
}

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// Memory from malloc and from aligned_alloc is both released by free, so the sized and aligned
// forms can ignore their extra arguments.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// Over-aligned types take their own path in the standard library, past the plain operator new.
void* operator new(std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace spellsling::testkit
{
    long AllocationCounter::Total() { return s_total.load(std::memory_order_relaxed); }

    // There is one scoped count, so stretches cannot nest: a second `Start` discards what the
    // first had counted.
    void AllocationCounter::Start()
    {
        s_scoped.store(0, std::memory_order_relaxed);
        s_counting.store(true, std::memory_order_relaxed);
    }

    void AllocationCounter::SetTrace(bool on)
    {
        if (on)
        {
            // Loads the unwinder now, outside any counted stretch.
            void* frame[1];
            (void)backtrace(frame, 1);
        }
        s_trace.store(on, std::memory_order_relaxed);
    }

    void AllocationCounter::SetRecord(bool on, int tag)
    {
        if (on)
        {
            void* frame[1];
            (void)backtrace(frame, 1);
        }
        // Stored before the switch, and read at each allocation: calling again with another tag
        // labels later records and keeps the earlier ones.
        s_recordTag.store(tag, std::memory_order_relaxed);
        s_record.store(on, std::memory_order_relaxed);
    }

    void AllocationCounter::ClearRecords()
    {
        s_recordCount.store(0, std::memory_order_relaxed);
        s_recordsLost.store(0, std::memory_order_relaxed);
    }

    // The smaller count wins, so a rewind never exposes unfilled slots: with 10 records, rewinding
    // to 25 leaves 10. Dropped slots are overwritten by later records.
    void AllocationCounter::RewindRecords(int count, long lost)
    {
        s_recordCount.store(std::min(count, RecordCount()), std::memory_order_relaxed);
        s_recordsLost.store(lost, std::memory_order_relaxed);
    }

    int AllocationCounter::RecordCount() { return s_recordCount.load(std::memory_order_relaxed); }

    // The index is not checked and must lie below `RecordCount`. The reference points into the
    // shared buffer, so its contents change once the slot is reused.
    const AllocationCounter::Record& AllocationCounter::RecordAt(int index) { return s_records[index]; }

    long AllocationCounter::RecordsLost() { return s_recordsLost.load(std::memory_order_relaxed); }

    long AllocationCounter::Stop()
    {
        s_counting.store(false, std::memory_order_relaxed);
        return s_scoped.load(std::memory_order_relaxed);
    }
}
