// Cost of a frame with 20 enemies walking towards the player: living puppets in their active mode
// (11 driven bodies each), agents walking over the baked navigation mesh, and after every frame each
// enemy's two rays against the ground (the zone check and the ground snap). One iteration is one
// engine frame of 1/60 s in "game", everything included (fixed steps, animation, agents, the null
// renderer's gathering). The baseline is the same zone with its enemies placed but never sent off:
// kinematic puppets standing still, idle agents, the same rays. The enemies start 150 m from the
// player and walk at most 2 m/s, so they are still on their way when the timing ends. Allocations
// are counted over the timed frames only.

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
#include "gameplay/Enemy.h"
#include "gameplay/Player.h"
#include "gameplay/Zone.h"

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
    constexpr float c_Frame = 1.0f / 60.0f;
    constexpr int c_Columns = 4;
    constexpr int c_Rows = 5;

    /// A strip of ground 24 m wide and 220 m long on "Ground" with its zone, the player at its
    /// near end and 20 copies of the content's ordinary enemy in a 4 × 5 block at its far end.
    class Strip
    {
    public:
        Strip() : m_content(SPELLSLING_CONTENT_DIR)
        {
            spellsling::RegisterGameTypes();
            std::string error;
            ok = spellsling::ConfigureContent(m_content, error);
            engine::Random::InitState(11);
            engine::ContentLibrary::SetCurrent(&m_content);
            engine::Scene& scene = m_engine.GetScene();
            m_states = scene.CreateGameObject("StateManager")->AddComponent<Vexa::Core::StateManager>();
            scene.CreateGameObject("Player")->AddComponent<Player>();

            engine::GameObject* registry = m_content.LoadPrefab("fx/particle-registry", error);
            engine::GameObject* grunt = m_content.LoadPrefab("enemies/grunt", error);
            ok = ok && registry && grunt;
            if (!ok)
                return;
            engine::Instantiate(*registry);

            Zone* zone = engine::Instantiate(*StripTemplate());
            std::vector<engine::Ref<Enemy>> enemies{grunt->GetComponent<Enemy>()};
            zone->SetupEnemies(enemies, nullptr, c_Columns * c_Rows);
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
            ground->GetTransform().SetLocalPosition({0.0f, -0.5f, 110.0f});
            ground->AddComponent<engine::BoxCollider>()->SetSize({24.0f, 1.0f, 220.0f});
            store.CreateGameObject("ShootPoint", &t)->GetTransform().SetLocalPosition({0.0f, 0.0f, 1.0f});
            store.CreateGameObject("EndPoint", &t)->GetTransform().SetLocalPosition({0.0f, 0.0f, 219.0f});
            engine::GameObject* spawners = store.CreateGameObject("Spawners", &t);
            store.CreateGameObject("Obstacles", &spawners->GetTransform());
            engine::Transform& points = store.CreateGameObject("Enemies", &spawners->GetTransform())->GetTransform();
            for (int i = 0; i < c_Columns * c_Rows; ++i)
            {
                const float x = -6.0f + 4.0f * static_cast<float>(i % c_Columns);
                const float z = 150.0f + 4.0f * static_cast<float>(i / c_Columns);
                store.CreateGameObject("Spawn" + std::to_string(i), &points)->GetTransform().SetLocalPosition({x, 0.0f, z});
            }
            return root->AddComponent<Zone>();
        }

        engine::Engine m_engine;
        engine::ContentLibrary m_content;
        Vexa::Core::StateManager* m_states = nullptr;
        Zone* m_zone = nullptr;
    };

    void RunFrames(benchmark::State& state, bool walking)
    {
        Strip strip;
        if (!strip.ok)
        {
            state.SkipWithError("the strip could not be built from content");
            return;
        }
        if (walking)
            strip.Walk();
        // Warm up: every list, cache and pool reaches its steady size, the walkers their pace.
        for (int i = 0; i < 120; ++i)
            strip.Frame();
        long allocations = 0;
        for (auto _ : state)
        {
            spellsling::testkit::AllocationCounter::Start();
            strip.Frame();
            allocations += spellsling::testkit::AllocationCounter::Stop();
        }
        state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
        state.counters["living"] = strip.Living();
        state.counters["moving"] = strip.Moving();
        state.counters["rays_per_frame"] = 2 * strip.Living();
    }

    void BM_FrameWithTwentyWalkingEnemies(benchmark::State& state) { RunFrames(state, true); }
    BENCHMARK(BM_FrameWithTwentyWalkingEnemies)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

    void BM_FrameWithTwentyStandingEnemies(benchmark::State& state) { RunFrames(state, false); }
    BENCHMARK(BM_FrameWithTwentyStandingEnemies)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
}
