#include "AllocationCount.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
    std::atomic<long long> s_allocations{0};
}

long long AllocationCount()
{
    return s_allocations.load(std::memory_order_relaxed);
}

// Every allocation of the program is counted, so that a benchmark can tell what its steps allocate.
void* operator new(std::size_t size)
{
    s_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
