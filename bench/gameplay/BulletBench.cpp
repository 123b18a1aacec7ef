// Cost of the projectiles' sweep in a busy zone: 30 projectiles in flight, each sweeping the
// stretch it covered every physics step, among 20 standing enemies (humanoid ragdolls, 11 bodies
// each) and 10 crate stacks. One iteration is one frame of exactly one 0.02 s physics step. The
// same scene with the 30 projectiles resting unfired is the baseline, so the difference is what
// the sweeps cost. The projectiles fly slowly along lanes between the enemies and never strike;
// every 300 steps they are put back at the start of their lanes and fired again, outside the
// timing. Allocations are counted over the timed frames only (the goal is zero once warm).

#include "core/CoreTypes.h"
#include "core/Pool.h"
#include "core/StateManager.h"
#include "engine/anim/AnimationTypes.h"
#include "engine/assets/ContentLibrary.h"
#include "engine/math/Random.h"
#include "engine/nav/NavTypes.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/PhysicsLayers.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/ragdoll/RagdollTypes.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/ContentValue.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Reflection.h"
#include "engine/scene/Transform.h"
#include "fx/FxTypes.h"
#include "gameplay/Bullet.h"
#include "gameplay/Enemy.h"
#include "gameplay/GameplayTypes.h"

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <typeindex>
#include <vector>

namespace
{
    constexpr float c_Step = 0.02f;
    constexpr int c_Projectiles = 30;
    /// Steps a projectile flies before it is put back at the start of its lane.
    constexpr int c_Flight = 300;

    /// Sets inspector fields of a component from JSON, the way content does.
    template <class T>
    bool SetFields(T& target, const std::string& json, engine::ContentResolver& resolver)
    {
        engine::ContentValue value;
        std::string error;
        if (!engine::ContentValue::Parse(json, "bench.json", value, error))
            return false;
        const engine::TypeInfo* info = engine::TypeRegistry::Get().Find(std::type_index(typeid(target)));
        engine::ReadContext ctx(&resolver);
        ctx.SetRoot(&target.GetGameObject());
        if (!info || !info->ReadFields(value, info->FromComponent(&target), ctx))
            return false;
        ctx.RunFixups();
        return ctx.Error().empty();
    }

    struct Lane
    {
        Bullet* Projectile;
        engine::Vector3 Start;
    };

    /// The arena: ground, 20 enemies in a 5 × 4 grid, 10 crate stacks behind them, and 30 slow,
    /// long-lived plain projectiles on lanes between the enemy columns.
    class Arena
    {
    public:
        Arena() : m_content(SPELLSLING_CONTENT_DIR)
        {
            RegisterCoreTypes();
            engine::RegisterPhysicsTypes();
            engine::RegisterNavTypes();
            engine::RegisterRagdollTypes();
            engine::RegisterAnimationTypes();
            engine::RegisterRenderTypes();
            RegisterFxTypes();
            RegisterGameplayTypes();
            engine::Random::InitState(7);
            ok = engine::LoadPhysicsLayers(SPELLSLING_CONTENT_DIR).Ok;
            engine::ContentLibrary::SetCurrent(&m_content);
            engine::Scene& scene = m_engine.GetScene();

            scene.CreateGameObject("StateManager")->AddComponent<Vexa::Core::StateManager>()->ChangeState("menu");
            auto* pool = scene.CreateGameObject("Pool")->AddComponent<Vexa::Tools::Pool::Pool>();
            Instantiate("fx/particle-registry", engine::Vector3(0.0f));
            Instantiate("fx/haptic-manager", engine::Vector3(0.0f));
            engine::GameObject* ground = scene.CreateGameObject("Ground");
            ground->SetLayer(engine::LayerMask::NameToLayer("Ground"));
            ground->GetTransform().SetPosition({0.0f, -0.5f, 10.0f});
            ground->AddComponent<engine::BoxCollider>()->SetSize({60.0f, 1.0f, 80.0f});

            for (int row = 0; row < 4; ++row)
                for (int column = 0; column < 5; ++column)
                    MakeEnemy({-12.0f + 6.0f * static_cast<float>(column), 0.0f, 4.0f * static_cast<float>(row)});
            for (int row = 0; row < 2; ++row)
                for (int column = 0; column < 5; ++column)
                    Instantiate("obstacles/crates",
                                {-12.0f + 6.0f * static_cast<float>(column), 0.0f, 18.0f + 5.0f * static_cast<float>(row)});

            std::string error;
            engine::GameObject* tpl = m_content.LoadPrefab("bullets/bullet", error);
            ok = ok && tpl;
            if (!ok)
                return;
            pool->RegisterObject(tpl->GetComponent<Bullet>(), c_Projectiles);
            // Six lanes between and beside the enemy columns, five heights each.
            for (int lane = 0; lane < 6; ++lane)
            {
                for (int level = 0; level < 5; ++level)
                {
                    auto* bullet = dynamic_cast<Bullet*>(pool->GetObject("bullet"));
                    ok = ok && bullet && SetFields(*bullet, R"({"m_speed": 4, "m_lifetime": 100000})", m_content);
                    if (!ok)
                        return;
                    bullet->Disable();
                    m_lanes.push_back({bullet, {-15.0f + 6.0f * static_cast<float>(lane), 0.4f + 0.5f * static_cast<float>(level), -8.0f}});
                }
            }
            for (Lane& lane : m_lanes)
                lane.Projectile->GetTransform().SetPosition(lane.Start);
            m_engine.RunFrames(60);
        }

        ~Arena() { engine::ContentLibrary::SetCurrent(nullptr); }

        /// Puts every projectile back at the start of its lane and fires it down the lane.
        void Launch()
        {
            for (Lane& lane : m_lanes)
            {
                lane.Projectile->Disable();
                lane.Projectile->GetTransform().SetPosition(lane.Start);
                lane.Projectile->Fire(lane.Start + engine::Vector3(0.0f, 0.0f, 100.0f));
            }
        }

        int InFlight() const
        {
            int n = 0;
            for (const Lane& lane : m_lanes)
                n += lane.Projectile->IsFired() ? 1 : 0;
            return n;
        }

        void Step() { m_engine.Tick(c_Step); }

        bool ok = true;

    private:
        void Instantiate(const std::string& prefab, const engine::Vector3& position)
        {
            std::string error;
            if (engine::GameObject* tpl = m_content.LoadPrefab(prefab, error))
                engine::Instantiate(*tpl, position, engine::math::Identity());
            else
                ok = false;
        }

        void MakeEnemy(const engine::Vector3& position)
        {
            engine::GameObject* go = m_engine.GetScene().CreateGameObject("Enemy");
            go->SetActive(false);
            m_engine.GetScene().CreateGameObject("Mesh", &go->GetTransform());
            go->GetTransform().SetPositionAndRotation(position, engine::math::Euler(0.0f, 180.0f, 0.0f));
            Enemy* enemy = go->AddComponent<Enemy>();
            ok = ok && SetFields(*enemy, R"({"m_skins": [{"prefab": "skins/humanoid"}], "m_groundLayer": ["Ground"]})", m_content);
            go->SetActive(true);
            enemy->Setup(nullptr);
        }

        engine::Engine m_engine;
        engine::ContentLibrary m_content;
        std::vector<Lane> m_lanes;
    };

    void RunSteps(benchmark::State& state, bool fired)
    {
        Arena zone;
        if (!zone.ok)
        {
            state.SkipWithError("the zone could not be built from content");
            return;
        }
        if (fired)
            zone.Launch();
        // Warm up: every list, cache and pool reaches its steady size.
        for (int i = 0; i < c_Flight; ++i)
            zone.Step();
        if (fired)
            zone.Launch();
        long allocations = 0;
        int flown = 0;
        int minInFlight = c_Projectiles;
        for (auto _ : state)
        {
            spellsling::testkit::AllocationCounter::Start();
            zone.Step();
            allocations += spellsling::testkit::AllocationCounter::Stop();
            if (fired && ++flown == c_Flight)
            {
                state.PauseTiming();
                minInFlight = std::min(minInFlight, zone.InFlight());
                zone.Launch();
                flown = 0;
                state.ResumeTiming();
            }
        }
        if (fired)
            minInFlight = std::min(minInFlight, zone.InFlight());
        state.counters["allocs_per_step"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
        state.counters["in_flight"] = fired ? minInFlight : 0;
    }

    void BM_StepWithThirtyProjectilesInFlight(benchmark::State& state) { RunSteps(state, true); }
    BENCHMARK(BM_StepWithThirtyProjectilesInFlight)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

    void BM_StepWithThirtyProjectilesAtRest(benchmark::State& state) { RunSteps(state, false); }
    BENCHMARK(BM_StepWithThirtyProjectilesAtRest)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
}

BENCHMARK_MAIN();
