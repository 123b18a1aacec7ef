// A frame of the scene's navigation as the game runs it: 50 agent components pacing over a level
// of three zones joined by links, moved by the crowd and written to their transforms.
// Target: ≤ 0.2 ms a frame, and no allocation in steady state.

#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshGeometry.h"
#include "engine/nav/NavMeshLink.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
    using namespace engine;

    constexpr float c_Dt = 1.0f / 60.0f;
    constexpr int c_Zones = 3;
    constexpr float c_ZoneHeights[c_Zones] = {0.0f, -2.0f, 1.0f};

    /// Three 10 × 20 m zones 4 m apart along z, with a link over each gap.
    void BuildLevel(Engine& engine)
    {
        NavMeshGeometry geometry;
        for (int i = 0; i < c_Zones; ++i)
            geometry.AddBox({0.0f, c_ZoneHeights[i] - 0.25f, 10.0f + 24.0f * static_cast<float>(i)}, {5.0f, 0.25f, 10.0f});
        (void)NavigationSystem::Get().Bake(geometry);
        for (int i = 0; i + 1 < c_Zones; ++i)
        {
            NavMeshLink* link = engine.GetScene().CreateGameObject("Link")->AddComponent<NavMeshLink>();
            const float z = 24.0f * static_cast<float>(i);
            link->SetStartPoint({0.0f, c_ZoneHeights[i], z + 19.5f});
            link->SetEndPoint({0.0f, c_ZoneHeights[i + 1], z + 24.5f});
        }
    }

    void BM_NavigationFrame(benchmark::State& state)
    {
        using spellsling::testkit::AllocationCounter;
        const long beforeSetUp = AllocationCounter::Total();
        Engine engine;
        BuildLevel(engine);
        NavigationSystem& nav = NavigationSystem::Get();
        const int count = static_cast<int>(state.range(0));

        // A grid of agents on the first zone, under a zone object as in a level, each pacing
        // between the zone's two ends; every tenth one crosses to the next zone and back.
        GameObject* zone = engine.GetScene().CreateGameObject("Zone");
        std::vector<NavMeshAgent*> agents;
        std::vector<bool> forward;
        for (int i = 0; i < count; ++i)
        {
            GameObject* go = engine.GetScene().CreateGameObject("Enemy" + std::to_string(i), &zone->GetTransform());
            go->GetTransform().SetPosition({-4.0f + static_cast<float>(i % 9), 0.0f, 2.0f + 1.5f * static_cast<float>(i / 9)});
            NavMeshAgent* agent = go->AddComponent<NavMeshAgent>();
            agent->SetSpeed(1.0f + 0.02f * static_cast<float>(i));
            agents.push_back(agent);
            forward.push_back(i % 2 == 0);
        }
        const auto target = [](int i, const Vector3& from, bool ahead) {
            if (i % 10 == 0)
                return ahead ? Vector3{from.x, -2.0f, 34.0f} : Vector3{from.x, 0.0f, 2.0f};
            return Vector3{from.x, 0.0f, ahead ? 19.0f : 1.0f};
        };
        engine.RunFrames(1);
        for (int i = 0; i < count; ++i)
            agents[i]->SetDestination(target(i, agents[i]->GetNextPosition(), forward[i]));
        const auto turnArrived = [&] {
            for (int i = 0; i < count; ++i)
            {
                if (agents[i]->HasPath() || agents[i]->PathPending())
                    continue;
                forward[i] = !forward[i];
                agents[i]->SetDestination(target(i, agents[i]->GetNextPosition(), forward[i]));
            }
        };
        for (int frame = 0; frame < 240; ++frame)
        {
            engine.RunFrames(1);
            turnArrived();
        }

        // Setting up surely allocates: a zero there means the counter is not in the program.
        if (AllocationCounter::Total() == beforeSetUp)
            state.SkipWithError("allocations are not counted");
        long frames = 0;
        long allocations = 0;
        for (auto _ : state)
        {
            const long before = AllocationCounter::Total();
            engine.Tick(c_Dt);
            allocations += AllocationCounter::Total() - before;
            // Re-targeting is the game's cost, not the frame's; done once a second.
            if (++frames % 60 == 0)
            {
                state.PauseTiming();
                turnArrived();
                state.ResumeTiming();
            }
        }
        int moving = 0;
        for (NavMeshAgent* agent : agents)
            moving += agent->GetVelocity() != Vector3(0.0f) ? 1 : 0;
        state.counters["agents"] = static_cast<double>(nav.AgentCount());
        state.counters["moving"] = static_cast<double>(moving);
        state.counters["allocs/frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    }
    BENCHMARK(BM_NavigationFrame)->Arg(50)->Arg(128)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
