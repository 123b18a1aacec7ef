// Steady-state costs of the framework core and the scene loop under it: a frame of many idle
// behaviours, a frame of many waiting routines, one pool round trip and one save-store read.

#include "core/CoreTypes.h"
#include "core/Pool.h"
#include "core/SaveManager.h"
#include "engine/assets/ContentLibrary.h"
#include "engine/log/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

#include <benchmark/benchmark.h>

namespace
{
    // The empty override leaves only the engine's own cost of reaching each behaviour. The routine
    // benchmark also uses this class as an owner that adds no work.
    class IdleBehaviour : public engine::Behaviour
    {
    public:
        void Update() override {}
    };

    // A million seconds is about 60 million ticks of 1/60 s, far more than a run makes, so the
    // routine stays suspended at its co_await for the whole measure.
    engine::Routine WaitLong()
    {
        co_await engine::WaitSeconds{1.0e6f};
    }

    // One iteration is a whole frame, not one behaviour: with 10,000 of them, a reported 1 ms
    // means 100 ns each.
    void BM_FrameWithIdleBehaviours(benchmark::State& state)
    {
        engine::Engine engine;
        const int count = static_cast<int>(state.range(0));
        for (int i = 0; i < count; ++i)
            engine.GetScene().CreateGameObject("Idle")->AddComponent<IdleBehaviour>();
        engine.Tick(1.0f / 60.0f); // every Start runs once, outside the measure
        for (auto _ : state)
            engine.Tick(1.0f / 60.0f);
        state.counters["behaviours"] = static_cast<double>(engine.BehaviourCount());
    }
    BENCHMARK(BM_FrameWithIdleBehaviours)->Arg(10000)->Unit(benchmark::kMillisecond);

    void BM_FrameWithWaitingRoutines(benchmark::State& state)
    {
        engine::Engine engine;
        auto* owner = engine.GetScene().CreateGameObject("Owner")->AddComponent<IdleBehaviour>();
        const int count = static_cast<int>(state.range(0));
        for (int i = 0; i < count; ++i)
            owner->StartRoutine("Wait", WaitLong());
        // This tick keeps first-frame work, such as the owner's Start, out of the timed loop.
        engine.Tick(1.0f / 60.0f);
        for (auto _ : state)
            engine.Tick(1.0f / 60.0f);
        // The count comes from the engine after the loop, not from the argument, so routines that
        // ended early would show as a number below 10,000.
        state.counters["routines"] = engine.GetRoutines().RunningCount();
    }
    BENCHMARK(BM_FrameWithWaitingRoutines)->Arg(10000)->Unit(benchmark::kMillisecond);

    // Each pass returns its object before the next one asks, so at most one is out at a time and
    // the loop times a steady round trip, not growth.
    void BM_PoolHandOutAndTakeBack(benchmark::State& state)
    {
        RegisterCoreTypes();
        engine::ContentLibrary library(SPELLSLING_CONTENT_DIR);
        engine::ContentLibrary::SetCurrent(&library);
        engine::Engine engine;
        engine::GameObject* prefab = engine.GetTemplates().CreateGameObject("Bullet");
        prefab->AddComponent<Vexa::Tools::Pool::Poolable>();
        engine.GetTemplates().CreateGameObject("Trail", &prefab->GetTransform());
        auto* pool = engine.GetScene().CreateGameObject("Pool")->AddComponent<Vexa::Tools::Pool::Pool>();
        pool->RegisterObject(prefab->GetComponent<Vexa::Tools::Pool::Poolable>(), 4);
        // The id is copied once, after registration, so the loop pays for the pool's lookup by id
        // but not for finding the component on the prefab.
        const std::string id = prefab->GetComponent<Vexa::Tools::Pool::Poolable>()->GetPoolId();
        for (auto _ : state)
        {
            Vexa::Tools::Pool::Poolable* bullet = pool->GetObject(id);
            benchmark::DoNotOptimize(bullet);
            pool->PoolObject(bullet);
        }
        // The current library is a pointer to a local, so it must be cleared before the function
        // returns. The engine, declared later, is destroyed before the library.
        engine::ContentLibrary::SetCurrent(nullptr);
    }
    BENCHMARK(BM_PoolHandOutAndTakeBack)->Unit(benchmark::kNanosecond);

    // Sets up a save manager over an in-memory store, then times only the read passed in. The
    // inner scope matters: the engine and its save manager are destroyed while the store is still
    // current, and only then is the pointer to the local store cleared.
    template <class Read>
    void RunSaveRead(benchmark::State& state, Read read)
    {
        engine::PreferenceStore store = engine::PreferenceStore::OpenInMemory();
        engine::Prefs::SetStore(&store);
        {
            engine::Engine engine;
            auto* save = engine.GetScene().CreateGameObject("SaveManager")->AddComponent<Vexa::Core::SaveManager>();
            // The tick comes before the setters, so the manager's Start has already run when the
            // values are written.
            engine.Tick(1.0f / 60.0f);
            // Level and name are given values here, while haptics is not, so its benchmark reads
            // whatever the manager holds without a write from this function.
            save->SetLevel(7);
            save->SetPlayerName("Player");
            for (auto _ : state)
                benchmark::DoNotOptimize(read(*save));
        }
        engine::Prefs::SetStore(nullptr);
    }

    void BM_SaveManagerGetLevel(benchmark::State& state)
    {
        RunSaveRead(state, [](Vexa::Core::SaveManager& s) { return s.GetLevel(); });
    }
    BENCHMARK(BM_SaveManagerGetLevel)->Unit(benchmark::kNanosecond);

    void BM_SaveManagerGetHapticsEnabled(benchmark::State& state)
    {
        RunSaveRead(state, [](Vexa::Core::SaveManager& s) { return s.GetHapticsEnabled(); });
    }
    BENCHMARK(BM_SaveManagerGetHapticsEnabled)->Unit(benchmark::kNanosecond);

    // The lambda returns by value, so each read includes producing a std::string. "Player" is
    // short enough for the small-string buffer of the common standard libraries, so a longer name
    // could cost more.
    void BM_SaveManagerGetPlayerName(benchmark::State& state)
    {
        RunSaveRead(state, [](Vexa::Core::SaveManager& s) { return s.GetPlayerName(); });
    }
    BENCHMARK(BM_SaveManagerGetPlayerName)->Unit(benchmark::kNanosecond);
}

BENCHMARK_MAIN();
