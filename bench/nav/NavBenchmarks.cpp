// Navigation costs that the game pays: baking a level when it is assembled, one crowd update a
// frame, and laying a link when a zone is cleared. Targets: bake ≤ 15 ms, 50 walking agents
// ≤ 0.2 ms a frame at 60 fps.

#include "engine/nav/NavCrowd.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshGeometry.h"

#include <benchmark/benchmark.h>

#include <glm/geometric.hpp>

#include <cstdlib>
#include <vector>

namespace
{
    using namespace engine;

    constexpr float c_Dt = 1.0f / 60.0f;
    constexpr int c_Zones = 3;

    /// Three 10 × 20 m platforms 4 m apart along z, at slightly different heights, as a level's
    /// zones are laid out.
    NavMeshGeometry ThreeZones()
    {
        NavMeshGeometry geometry;
        const float heights[c_Zones] = {0.0f, -2.0f, 1.0f};
        for (int i = 0; i < c_Zones; ++i)
            geometry.AddBox({0.0f, heights[i] - 0.25f, 10.0f + 24.0f * static_cast<float>(i)}, {5.0f, 0.25f, 10.0f});
        return geometry;
    }

    void BakeOrAbort(NavMesh& mesh, benchmark::State& state)
    {
        if (!mesh.Bake(ThreeZones()).Ok)
            state.SkipWithError("bake failed");
    }

    void BM_BakeThreeZones(benchmark::State& state)
    {
        const NavMeshGeometry geometry = ThreeZones();
        for (auto _ : state)
        {
            NavMesh mesh;
            const NavResult result = mesh.Bake(geometry);
            if (!result.Ok)
                state.SkipWithError(result.Message.c_str());
            benchmark::DoNotOptimize(mesh.Stats().Polygons);
        }
    }
    BENCHMARK(BM_BakeThreeZones)->Unit(benchmark::kMillisecond);

    void BM_CrowdUpdateWalking(benchmark::State& state)
    {
        NavMesh mesh;
        BakeOrAbort(mesh, state);
        NavCrowd crowd(mesh);
        // A grid of agents on the first zone, each pacing between the zone's two ends.
        std::vector<NavAgentId> agents;
        std::vector<bool> forward;
        const int count = static_cast<int>(state.range(0));
        for (int i = 0; i < count; ++i)
        {
            const glm::vec3 start{-4.0f + static_cast<float>(i % 9), 0.0f, 2.0f + 1.5f * static_cast<float>(i / 9)};
            agents.push_back(crowd.AddAgent(start));
            forward.push_back(i % 2 == 0);
            crowd.SetDestination(agents.back(), {start.x, 0.0f, forward.back() ? 19.0f : 1.0f});
        }
        const auto turnArrived = [&] {
            for (std::size_t i = 0; i < agents.size(); ++i)
            {
                if (crowd.HasPath(agents[i]))
                    continue;
                forward[i] = !forward[i];
                const glm::vec3 p = crowd.Position(agents[i]);
                crowd.SetDestination(agents[i], {p.x, 0.0f, forward[i] ? 19.0f : 1.0f});
            }
        };
        for (int frame = 0; frame < 120; ++frame)
        {
            crowd.Update(c_Dt);
            turnArrived();
        }
        int frames = 0;
        for (auto _ : state)
        {
            crowd.Update(c_Dt);
            // Re-targeting is the game's cost, not the crowd's; check it once a second.
            if (++frames % 60 == 0)
            {
                state.PauseTiming();
                turnArrived();
                state.ResumeTiming();
            }
        }
        float moving = 0.0f;
        for (const NavAgentId agent : agents)
            moving += glm::length(crowd.Velocity(agent)) > 0.1f ? 1.0f : 0.0f;
        state.counters["moving"] = moving;
    }
    BENCHMARK(BM_CrowdUpdateWalking)->Arg(50)->Arg(128)->Unit(benchmark::kMicrosecond);

    void BM_AddLink(benchmark::State& state)
    {
        NavMesh mesh;
        BakeOrAbort(mesh, state);
        // Zone 0's far end to zone 1's near end (one tile), or on to zone 1's far end (two tiles).
        const bool twoTiles = state.range(0) == 2;
        const NavLinkDesc desc{{0.0f, 0.0f, 19.0f}, {0.0f, -2.0f, twoTiles ? 40.0f : 25.0f}};
        const int voxelised = mesh.Stats().TilesVoxelised;
        for (auto _ : state)
        {
            const NavLinkResult link = mesh.AddLink(desc);
            if (!link.Ok())
                state.SkipWithError(link.Message.c_str());
            state.PauseTiming();
            (void)mesh.RemoveLink(link.Link);
            state.ResumeTiming();
        }
        if (mesh.Stats().TilesVoxelised != voxelised)
            state.SkipWithError("a link change voxelised again");
        state.counters["tiles"] = static_cast<double>(mesh.LastRebuiltTiles().size());
    }
    BENCHMARK(BM_AddLink)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
