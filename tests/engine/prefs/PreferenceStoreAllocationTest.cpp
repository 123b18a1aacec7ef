/*
 * Counts heap allocations over repeated preference reads and requires none, for present, missing
 * and differently typed keys alike.
 */
#include "engine/prefs/PreferenceStore.h"

#include "testkit/AllocationCounter.h"

#include <gtest/gtest.h>

#include <string>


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
    // Counting starts after the keys are built and the values written, so only the reads are
    // measured.
    spellsling::testkit::AllocationCounter::Start();
    for (int i = 0; i < 100; ++i)
    {
        sum += store.HasKey(intKey) + store.HasKey(missingKey);
        sum += store.GetInt(intKey) + store.GetInt(floatKey) + store.GetInt(missingKey, 1);
        sum += static_cast<long>(store.GetFloat(floatKey) + store.GetFloat(intKey) + store.GetFloat(missingKey));
        sum += static_cast<long>(store.GetString(stringKey).size() + store.GetString(missingKey, "x").size() +
                                 store.GetString(intKey).size());
    }
    const long allocations = spellsling::testkit::AllocationCounter::Stop();

    EXPECT_EQ(allocations, 0);
    // One round adds 1 for HasKey, then 12, 0.5 rounded to 1, and the default 1. The floats make
    // 0.5 + 12 + 0 = 12.5, cut to 12, and the strings have 51, 1 and 0 characters.
    EXPECT_EQ(sum, 100 * (1 + 12 + 1 + 1 + 12 + 51 + 1));
}
