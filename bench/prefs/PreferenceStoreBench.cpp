/*
 * Times reads and writes of a preference store that lives in a real temporary folder. Each case
 * hands a lambda to OnDisk, which opens and fills the store before the timed loop starts, so setup
 * and deletion stay out of the figures. One store serves all iterations of a run, and the write
 * cases overwrite an existing key, so the number of keys stays constant while measuring.
 */
#include "engine/prefs/PreferenceStore.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
    // A store on disk as the game has it: a few dozen keys, in a temporary data folder.
    class DiskStore
    {
    public:
        DiskStore()
        {
            // mkdtemp replaces the six trailing X characters in place, so it needs a writable
            // buffer, and pattern holds the real folder name afterwards.
            std::string pattern = (std::filesystem::temp_directory_path() / "spellsling-prefs-bench-XXXXXX").string();
            if (mkdtemp(pattern.data()))
                m_folder = pattern;
            m_store = std::make_unique<engine::PreferenceStore>(engine::PreferenceStore::Open(m_folder));
            for (int i = 0; i < 50; ++i)
                m_store->SetInt("key." + std::to_string(i), i);
            m_store->SetInt("level", 12);
            m_store->SetFloat("volume", 0.8f);
            m_store->SetString("name", "A player name longer than the small-string buffer");
        }
        ~DiskStore()
        {
            // Members are destroyed only after this body ends, so the store is released by hand to
            // go before its folder is deleted.
            m_store.reset();
            std::error_code ec;
            // The error_code overload reports a failed delete through ec instead of throwing out
            // of a destructor.
            std::filesystem::remove_all(m_folder, ec);
        }
        engine::PreferenceStore& Store() { return *m_store; }

    private:
        std::filesystem::path m_folder;
        std::unique_ptr<engine::PreferenceStore> m_store;
    };

    // Runs `op` on a fresh store on disk; every case below is one such operation.
    template <typename Op>
    void OnDisk(benchmark::State& state, Op op)
    {
        DiskStore disk;
        for (auto _ : state)
            op(disk.Store());
    }

    using engine::PreferenceStore;

    BENCHMARK_CAPTURE(OnDisk, ReadExistingInt,
                      [](PreferenceStore& store) { benchmark::DoNotOptimize(store.GetInt("level")); });
    BENCHMARK_CAPTURE(OnDisk, ReadExistingString,
                      [](PreferenceStore& store) { benchmark::DoNotOptimize(store.GetString("name")); });
    // No setup step writes this key, so the lookup takes the fallback path with 3 as the default.
    BENCHMARK_CAPTURE(OnDisk, ReadMissingKey,
                      [](PreferenceStore& store) { benchmark::DoNotOptimize(store.GetInt("not.there", 3)); });

    // Each write is one committed SQLite transaction into the write-ahead log.
    BENCHMARK_CAPTURE(OnDisk, WriteInt, [n = 0](PreferenceStore& store) mutable { store.SetInt("level", ++n); })
        ->Unit(benchmark::kMicrosecond);
    BENCHMARK_CAPTURE(OnDisk, WriteString,
                      [n = 0](PreferenceStore& store) mutable { store.SetString("name", "name-" + std::to_string(++n)); })
        ->Unit(benchmark::kMicrosecond);
    // The counter lives in the lambda, so each iteration saves a value different from the one
    // before.
    BENCHMARK_CAPTURE(OnDisk, WriteThenSave,
                      [n = 0](PreferenceStore& store) mutable {
                          store.SetInt("level", ++n);
                          store.Save();
                      })
        ->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
