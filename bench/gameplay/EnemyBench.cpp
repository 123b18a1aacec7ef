// Cost of a frame with 20, 50, 100 and 200 enemies walking towards the player: living puppets in their active mode
// (11 driven bodies each), agents walking over the baked navigation mesh, and after every frame each
// enemy's ray against the ground (one for the zone check and the ground snap both). One iteration is one
// engine frame of 1/60 s in "game", everything included (fixed steps, animation, agents, the null
// renderer's gathering). The baseline is the same zone with its enemies placed but never sent off:
// kinematic puppets standing still, idle agents, the same rays. The enemies start 150 m from the
// player and walk at most 2 m/s, so they are still on their way when the timing ends. Allocations
// are counted over the timed frames only. A crowd costs in proportion to its size when
// us_per_enemy stays flat from 20 to 200. As in every level of the game, a level manager is in the
// scene (here with no level of its own), and so is a camera manager (here with no cameras of its
// own): without them, each frame's lookups of them would search the whole scene, a cost that grows
// with the crowd and that the game never pays.

#include "app/GameTypes.h"
#include "core/StateManager.h"
#include "engine/assets/ContentLibrary.h"
#include "engine/math/Random.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/LayerMask.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "fx/CameraManager.h"
#include "gameplay/Enemy.h"
#include "gameplay/LevelManager.h"
#include "gameplay/Player.h"
#include "gameplay/Zone.h"

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace
{
    constexpr float c_Frame = 1.0f / 60.0f;
    constexpr float c_Spacing = 4.0f;

    /// A strip of ground on "Ground" with its zone, the player at its near end and copies of the
    /// content's ordinary enemy in a block 4 m apart at its far end: 4 × 5 for 20 enemies on a
    /// strip 24 m wide and 220 m long, rows of 10 for more (the strip as wide and long as they need).
    class Strip
    {
    public:
        explicit Strip(int count)
            : m_count(count),
              m_columns(count <= 20 ? 4 : 10),
              m_content(SPELLSLING_CONTENT_DIR)
        {
            spellsling::RegisterGameTypes();
            std::string error;
            ok = spellsling::ConfigureContent(m_content, error);
            engine::Random::InitState(11);
            engine::ContentLibrary::SetCurrent(&m_content);
            engine::Scene& scene = m_engine.GetScene();
            m_states = scene.CreateGameObject("StateManager")->AddComponent<Vexa::Core::StateManager>();
            scene.CreateGameObject("Player")->AddComponent<Player>();
            scene.CreateGameObject("LevelManager")->AddComponent<LevelManager>();
            scene.CreateGameObject("CameraManager")->AddComponent<Vexa::FX::CameraManager>();

            engine::GameObject* registry = m_content.LoadPrefab("fx/particle-registry", error);
            engine::GameObject* grunt = m_content.LoadPrefab("enemies/grunt", error);
            ok = ok && registry && grunt;
            if (!ok)
                return;
            engine::Instantiate(*registry);

            Zone* zone = engine::Instantiate(*StripTemplate());
            std::vector<engine::Ref<Enemy>> enemies{grunt->GetComponent<Enemy>()};
            zone->SetupEnemies(enemies, nullptr, m_count);
            m_zone = zone;
            engine::GameObject* root = &zone->GetGameObject();
            ok = engine::NavigationSystem::Get().BakeFromColliders({&root, 1}, engine::LayerMask::GetMask("Ground")).Ok;
            m_states->ChangeState("game");
            // The agents join 0.1 s after placement.
            m_engine.RunFrames(10, c_Frame);
        }

        ~Strip() { engine::ContentLibrary::SetCurrent(nullptr); }

        void Walk() { m_zone->EnableEnemies(); }
        void Frame() { m_engine.Tick(c_Frame); }
        int Living() const { return m_zone->RemainingEnemies(); }
        /// Enemies whose agent is on the move.
        int Moving() const
        {
            int n = 0;
            for (const engine::Ref<Enemy>& enemy : m_zone->Enemies())
            {
                const engine::NavMeshAgent* agent = enemy ? enemy->Agent() : nullptr;
                n += agent && glm::length(agent->GetVelocity()) > 0.1f ? 1 : 0;
            }
            return n;
        }

        bool ok = true;

    private:
        Zone* StripTemplate()
        {
            engine::Scene& store = m_engine.GetTemplates();
            engine::GameObject* root = store.CreateGameObject("Strip");
            engine::Transform& t = root->GetTransform();
            engine::GameObject* ground = store.CreateGameObject("Mesh", &t);
            ground->SetLayer(engine::LayerMask::NameToLayer("Ground"));
            const int rows = (m_count + m_columns - 1) / m_columns;
            const float width = std::max(24.0f, c_Spacing * static_cast<float>(m_columns) + 8.0f);
            const float length = std::max(220.0f, 150.0f + c_Spacing * static_cast<float>(rows) + 10.0f);
            ground->GetTransform().SetLocalPosition({0.0f, -0.5f, 0.5f * length});
            ground->AddComponent<engine::BoxCollider>()->SetSize({width, 1.0f, length});
            store.CreateGameObject("ShootPoint", &t)->GetTransform().SetLocalPosition({0.0f, 0.0f, 1.0f});
            store.CreateGameObject("EndPoint", &t)->GetTransform().SetLocalPosition({0.0f, 0.0f, length - 1.0f});
            engine::GameObject* spawners = store.CreateGameObject("Spawners", &t);
            store.CreateGameObject("Obstacles", &spawners->GetTransform());
            engine::Transform& points = store.CreateGameObject("Enemies", &spawners->GetTransform())->GetTransform();
            for (int i = 0; i < m_count; ++i)
            {
                const float x = c_Spacing * (static_cast<float>(i % m_columns) - 0.5f * static_cast<float>(m_columns - 1));
                const float z = 150.0f + c_Spacing * static_cast<float>(i / m_columns);
                store.CreateGameObject("Spawn" + std::to_string(i), &points)->GetTransform().SetLocalPosition({x, 0.0f, z});
            }
            return root->AddComponent<Zone>();
        }

        int m_count;
        int m_columns;
        engine::Engine m_engine;
        engine::ContentLibrary m_content;
        Vexa::Core::StateManager* m_states = nullptr;
        Zone* m_zone = nullptr;
    };

    void RunFrames(benchmark::State& state, bool walking)
    {
        const int count = static_cast<int>(state.range(0));
        Strip strip(count);
        if (!strip.ok)
        {
            state.SkipWithError("the strip could not be built from content");
            return;
        }
        if (walking)
            strip.Walk();
        // Warm up for 5 s: every list, cache and pool reaches its steady size, the walkers their pace
        // and the standing puppets' bodies their rest.
        for (int i = 0; i < 300; ++i)
            strip.Frame();
        long allocations = 0;
        double seconds = 0.0;
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            spellsling::testkit::AllocationCounter::Start();
            strip.Frame();
            allocations += spellsling::testkit::AllocationCounter::Stop();
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        state.counters["us_per_enemy"] = 1e6 * seconds / static_cast<double>(state.iterations()) / count;
        state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
        state.counters["living"] = strip.Living();
        state.counters["moving"] = strip.Moving();
        state.counters["rays_per_frame"] = strip.Living();
    }

    /// Every crowd size times the same stretch of its walk (frames 301 to 600 after the start, the
    /// walkers still far from the player), five times over on fresh strips: a run timed for a fixed
    /// time would follow a small crowd right up to the player and compare a different walk. Beside
    /// the median, the quickest of the five: on a shared machine the least disturbed.
    void CrowdSizes(benchmark::internal::Benchmark* b)
    {
        b->Arg(20)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond)->Iterations(300)->Repetitions(5);
        b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
    }

    void BM_FrameWithWalkingEnemies(benchmark::State& state) { RunFrames(state, true); }
    BENCHMARK(BM_FrameWithWalkingEnemies)->Apply(CrowdSizes);

    void BM_FrameWithStandingEnemies(benchmark::State& state) { RunFrames(state, false); }
    BENCHMARK(BM_FrameWithStandingEnemies)->Apply(CrowdSizes);
}
