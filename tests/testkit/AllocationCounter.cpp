#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include <execinfo.h>
#include <unistd.h>

namespace
{
    std::atomic<long> s_total{0};
    std::atomic<long> s_scoped{0};
    std::atomic<bool> s_counting{false};
    std::atomic<bool> s_trace{false};
    thread_local bool t_tracing = false;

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
        backtrace_symbols_fd(frames, n, 2);
        t_tracing = false;
    }

    void* Allocate(std::size_t size)
    {
        s_total.fetch_add(1, std::memory_order_relaxed);
        if (s_counting.load(std::memory_order_relaxed))
        {
            s_scoped.fetch_add(1, std::memory_order_relaxed);
            if (s_trace.load(std::memory_order_relaxed))
                Trace();
        }
        if (void* p = std::malloc(size ? size : 1))
            return p;
        throw std::bad_alloc();
    }
}

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace spellsling::testkit
{
    long AllocationCounter::Total() { return s_total.load(std::memory_order_relaxed); }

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

    long AllocationCounter::Stop()
    {
        s_counting.store(false, std::memory_order_relaxed);
        return s_scoped.load(std::memory_order_relaxed);
    }
}
