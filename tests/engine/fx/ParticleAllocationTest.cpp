/*
 * Checks that a running particle system makes no heap allocations once it has warmed up. The test
 * sets up an emitter, runs some frames, then counts allocations while it simulates, restarts,
 * reads and writes back particles.
 */
#include "engine/fx/EffectTypes.h"
#include "engine/fx/Particle.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"

#include "testkit/AllocationCounter.h"

#include <gtest/gtest.h>

#include <array>


TEST(ParticleAllocation, SimulatingRestartingAndReadingParticlesAllocatesNothing)
{
    engine::RegisterEffectTypes();
    engine::Engine engine;
    engine::GameObject* go = engine.GetScene().CreateGameObject("whirlwind");
    // Kept inactive until the settings are complete, so the system does not start with its
    // defaults.
    go->SetActive(false);
    auto* ps = go->AddComponent<engine::ParticleSystem>();
    ps->Main().StartLifetime = {0.5f, 1.5f};
    ps->Main().GravityModifier = 0.2f;
    ps->Main().SimulationSpace = engine::ParticleSimulationSpace::World;
    ps->Emission().RateOverTime = 400.0f;
    ps->Emission().Bursts.push_back({0.5f, 50, 3, 0.1f});
    ps->Shape().Shape = engine::ParticleShapeType::Sphere;
    ps->Lifetime().OrbitalVelocity = engine::Vector3(0.0f, 180.0f, 0.0f);
    go->SetActive(true);
    // These frames run before counting starts, so allocations made on first use are left out.
    engine.RunFrames(10);

    static std::array<engine::Particle, 1000> buffer;
    spellsling::testkit::AllocationCounter::Start();
    for (int i = 0; i < 300; ++i)
    {
        engine.RunFrames(1);
        // A projectile's trail goes off and on with every throw.
        if (i % 50 == 49)
        {
            ps->Stop();
            ps->Play();
        }
        const int n = ps->GetParticles(buffer);
        for (int k = 0; k < n; ++k)
            buffer[static_cast<size_t>(k)].Velocity.y += 0.1f;
        ps->SetParticles(std::span<const engine::Particle>(buffer.data(), static_cast<size_t>(n)));
    }
    const long allocations = spellsling::testkit::AllocationCounter::Stop();

    // The last restart falls in the final pass, at i = 299, so this also shows that living
    // particles survive Stop and Play.
    EXPECT_GT(ps->ParticleCount(), 100);
    EXPECT_EQ(allocations, 0);
}
