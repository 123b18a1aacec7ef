// Steady-state costs of the particle simulation: a frame with 10,000 live particles (ten systems
// of a thousand, and one system of ten thousand), and reading and handing back a system's live
// particles through a caller's buffer. Every allocation of the program is counted and reported
// per iteration (the goal is zero).

#include "engine/fx/EffectTypes.h"
#include "engine/fx/Particle.h"
#include "engine/fx/ParticleSimulator.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <array>

namespace
{
    constexpr float c_Frame = 1.0f / 60.0f;

    /// A whirlwind-like system at its worst: world space, gravity, orbital spin, size and colour
    /// curves, with emission matched to lifetime so that `live` particles stay alive.
    engine::ParticleSystem* MakeSystem(engine::Engine& engine, int live)
    {
        engine::GameObject* go = engine.GetScene().CreateGameObject("whirlwind");
        go->SetActive(false);
        auto* ps = go->AddComponent<engine::ParticleSystem>();
        auto& main = ps->Main();
        main.MaxParticles = live;
        main.StartLifetime = {2.0f, 2.0f};
        main.StartSpeed = {0.5f, 2.0f};
        main.GravityModifier = 0.3f;
        main.SimulationSpace = engine::ParticleSimulationSpace::World;
        ps->Emission().RateOverTime = static_cast<float>(live) / 2.0f;
        ps->Shape().Shape = engine::ParticleShapeType::Sphere;
        ps->Lifetime().OrbitalVelocity = engine::Vector3(0.0f, 360.0f, 0.0f);
        ps->Lifetime().SizeOverLifetime = {{0.0f, 0.5f}, {1.0f, 0.0f}};
        ps->Lifetime().ColorOverLifetime = {{0.0f, engine::Color::White()}, {1.0f, engine::Color::Clear()}};
        go->SetActive(true);
        return ps;
    }

    void RunSimulation(benchmark::State& state, int systems, int perSystem)
    {
        engine::RegisterEffectTypes();
        engine::Engine engine;
        std::vector<engine::ParticleSystem*> all;
        for (int i = 0; i < systems; ++i)
            all.push_back(MakeSystem(engine, perSystem));
        engine.RunFrames(150); // past one lifetime: emission and deaths balance
        int live = 0;
        for (auto* ps : all)
            live += ps->ParticleCount();
        const long before = spellsling::testkit::AllocationCounter::Total();
        for (auto _ : state)
            engine.Tick(c_Frame);
        state.counters["allocs_per_iter"] =
            benchmark::Counter(static_cast<double>(spellsling::testkit::AllocationCounter::Total() - before) / static_cast<double>(state.iterations()));
        state.counters["live_particles"] = live;
    }

    void BM_FrameWithTenSystemsOfAThousand(benchmark::State& state) { RunSimulation(state, 10, 1000); }
    BENCHMARK(BM_FrameWithTenSystemsOfAThousand)->Unit(benchmark::kMicrosecond);

    void BM_FrameWithOneSystemOfTenThousand(benchmark::State& state) { RunSimulation(state, 1, 10000); }
    BENCHMARK(BM_FrameWithOneSystemOfTenThousand)->Unit(benchmark::kMicrosecond);

    // The UI's particle pull: copy up to a thousand live particles out, change them, hand them back.
    void BM_GetAndSetAThousandParticles(benchmark::State& state)
    {
        engine::RegisterEffectTypes();
        engine::Engine engine;
        engine::ParticleSystem* ps = MakeSystem(engine, 1000);
        engine.RunFrames(150);
        static std::array<engine::Particle, 1000> buffer;
        const long before = spellsling::testkit::AllocationCounter::Total();
        for (auto _ : state)
        {
            const int n = ps->GetParticles(buffer);
            for (int i = 0; i < n; ++i)
                buffer[static_cast<size_t>(i)].Velocity.y += 0.01f;
            ps->SetParticles(std::span<const engine::Particle>(buffer.data(), static_cast<size_t>(n)));
        }
        state.counters["allocs_per_iter"] =
            benchmark::Counter(static_cast<double>(spellsling::testkit::AllocationCounter::Total() - before) / static_cast<double>(state.iterations()));
        state.counters["particles"] = ps->ParticleCount();
    }
    BENCHMARK(BM_GetAndSetAThousandParticles)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
