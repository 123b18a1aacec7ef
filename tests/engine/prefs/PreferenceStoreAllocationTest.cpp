#include "engine/prefs/PreferenceStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

// Every allocation of the test program passes through here while counting is on.
namespace
{
    std::atomic<bool> s_counting{false};
    std::atomic<long> s_allocations{0};

    void* Allocate(std::size_t size)
    {
        if (s_counting.load(std::memory_order_relaxed))
            s_allocations.fetch_add(1, std::memory_order_relaxed);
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

TEST(PreferenceStore, ReadsDoNotAllocate)
{
    engine::PreferenceStore store = engine::PreferenceStore::OpenInMemory();
    // Keys and values longer than any small-string buffer, so a hidden copy would show.
    const std::string intKey = "progress.level.number.for.the.current.player";
    const std::string floatKey = "settings.audio.master.volume.between.zero.and.one";
    const std::string stringKey = "profile.display.name.chosen.on.first.launch";
    const std::string missingKey = "a.key.that.was.never.written.to.this.store";
    store.SetInt(intKey, 12);
    store.SetFloat(floatKey, 0.5f);
    store.SetString(stringKey, "A name far too long to fit in a small string buffer");

    long sum = 0;
    s_allocations = 0;
    s_counting = true;
    for (int i = 0; i < 100; ++i)
    {
        sum += store.HasKey(intKey) + store.HasKey(missingKey);
        sum += store.GetInt(intKey) + store.GetInt(floatKey) + store.GetInt(missingKey, 1);
        sum += static_cast<long>(store.GetFloat(floatKey) + store.GetFloat(intKey) + store.GetFloat(missingKey));
        sum += static_cast<long>(store.GetString(stringKey).size() + store.GetString(missingKey, "x").size() +
                                 store.GetString(intKey).size());
    }
    s_counting = false;

    EXPECT_EQ(s_allocations.load(), 0);
    EXPECT_EQ(sum, 100 * (1 + 12 + 1 + 1 + 12 + 51 + 1));
}
