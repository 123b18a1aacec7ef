#include "engine/fx/EffectTypes.h"
#include "engine/fx/Particle.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>

// Every allocation of this test program passes through here while counting is on.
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

TEST(ParticleAllocation, SimulatingRestartingAndReadingParticlesAllocatesNothing)
{
    engine::RegisterEffectTypes();
    engine::Engine engine;
    engine::GameObject* go = engine.GetScene().CreateGameObject("whirlwind");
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
    engine.RunFrames(10);

    static std::array<engine::Particle, 1000> buffer;
    s_allocations = 0;
    s_counting = true;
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
    s_counting = false;

    EXPECT_GT(ps->ParticleCount(), 100);
    EXPECT_EQ(s_allocations.load(), 0);
}
