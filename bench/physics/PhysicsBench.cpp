// Costs of the physics server against the same scenes built with plain Bullet calls.
//
// Ragdoll scenes: N humanoid ragdolls (11 bodies, 10 joints each) standing 1.5 m apart on a grid,
// collapsing onto a ground box under gravity. "Step100" times the first 100 steps (everything
// falling), "Step600" the first 600 (falling, then settling), "Settled" one step once every body
// sleeps. Each reports `ms_per_step`, the mean over the steps it timed; scene building is not timed.
// The plain scene uses the same Bullet settings as the engine (joint limit bias, box margins,
// bounds refreshed for awake objects only), so that the difference is the engine's own cost.

#include "engine/physics/PhysicsLayers.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RagdollBodies.h"
#include "engine/physics/RagdollRigDesc.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace engine;

namespace
{
    constexpr float c_Spacing = 1.5f;
    constexpr float c_Step = PhysicsWorld::c_FixedStep;
    // Steps allowed for a pile to fall asleep before the settled figures are taken.
    constexpr int c_MaxSettleSteps = 6000;

    using Clock = std::chrono::steady_clock;

    btVector3 ToBt(glm::vec3 v) { return btVector3(v.x, v.y, v.z); }
    btQuaternion ToBt(glm::quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
    btTransform ToBt(const PhysicsPose& p) { return btTransform(ToBt(p.Rotation), ToBt(p.Position)); }

    glm::vec3 GridPosition(int i, int n)
    {
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
        const float half = 0.5f * c_Spacing * static_cast<float>(side - 1);
        return {c_Spacing * static_cast<float>(i % side) - half, 0.0f, c_Spacing * static_cast<float>(i / side) - half};
    }

    // ---- The scene through the engine --------------------------------------------------------

    class EngineRagdollScene
    {
    public:
        explicit EngineRagdollScene(int n)
        {
            PhysicsLayers layers;
            layers.SetLayerName(1, "Ground");
            layers.SetLayerName(2, "Ragdoll");
            m_world = std::make_unique<PhysicsWorld>(layers);
            BodyDesc ground;
            ground.Mass = 0.0f;
            ground.Pose.Position = {0.0f, -0.5f, 0.0f};
            ground.Layer = 1;
            ColliderDesc slab;
            slab.HalfExtents = {60.0f, 0.5f, 60.0f};
            m_world->AddCollider(m_world->CreateBody(ground), slab);
            const RagdollRigDesc rig = BuildHumanoidRig();
            for (int i = 0; i < n; ++i)
                CreateRagdollBodies(*m_world, rig, PhysicsPose{GridPosition(i, n), glm::identity<glm::quat>()}, 2);
        }

        void Step() { m_world->Step(c_Step); }
        bool Asleep() const { return m_world->AwakeBodyCount() == 0; }

    private:
        std::unique_ptr<PhysicsWorld> m_world;
    };

    // ---- The same scene with plain Bullet calls ----------------------------------------------

    class PlainRagdollScene
    {
    public:
        explicit PlainRagdollScene(int n)
        {
            m_config = std::make_unique<btDefaultCollisionConfiguration>();
            m_dispatcher = std::make_unique<btCollisionDispatcher>(m_config.get());
            m_broadphase = std::make_unique<btDbvtBroadphase>();
            m_solver = std::make_unique<btSequentialImpulseConstraintSolver>();
            m_world = std::make_unique<btDiscreteDynamicsWorld>(
                m_dispatcher.get(), m_broadphase.get(), m_solver.get(), m_config.get());
            m_world->setGravity(btVector3(0.0f, -9.81f, 0.0f));
            m_world->setForceUpdateAllAabbs(false);

            m_shapes.push_back(std::make_unique<btBoxShape>(btVector3(60.0f, 0.5f, 60.0f)));
            AddBody(0.0f, m_shapes.back().get(), btTransform(btQuaternion::getIdentity(), btVector3(0.0f, -0.5f, 0.0f)),
                1, 0.5f);

            const RagdollRigDesc rig = BuildHumanoidRig();
            for (int r = 0; r < n; ++r)
            {
                const PhysicsPose root{GridPosition(r, n), glm::identity<glm::quat>()};
                std::vector<btRigidBody*> bones;
                for (const RigBoneDesc& bone : rig.Bones)
                {
                    btCollisionShape* shape = nullptr;
                    if (bone.Shape == ShapeType::Box)
                    {
                        auto box = std::make_unique<btBoxShape>(ToBt(bone.HalfExtents));
                        box->setMargin(std::min(box->getMargin(),
                            0.25f * std::min({bone.HalfExtents.x, bone.HalfExtents.y, bone.HalfExtents.z})));
                        m_shapes.push_back(std::move(box));
                    }
                    else if (bone.Shape == ShapeType::Sphere)
                        m_shapes.push_back(std::make_unique<btSphereShape>(bone.Radius));
                    else
                        m_shapes.push_back(std::make_unique<btCapsuleShape>(bone.Radius, bone.Height - 2.0f * bone.Radius));
                    shape = m_shapes.back().get();
                    btRigidBody* body = AddBody(bone.Mass, shape, ToBt(root * bone.Pose), 2, rig.Friction);
                    body->setDamping(rig.LinearDamping, rig.AngularDamping);
                    body->setSleepingThresholds(rig.SleepLinearThreshold, rig.SleepAngularThreshold);
                    bones.push_back(body);
                }
                for (std::size_t j = 0; j < rig.Joints.size(); ++j)
                {
                    const RigJointDesc& joint = rig.Joints[j];
                    const btTransform frameA = ToBt(rig.JointFrameInBone(static_cast<int>(j), joint.Parent));
                    const btTransform frameB = ToBt(rig.JointFrameInBone(static_cast<int>(j), joint.Child));
                    btRigidBody& a = *bones[static_cast<std::size_t>(joint.Parent)];
                    btRigidBody& b = *bones[static_cast<std::size_t>(joint.Child)];
                    if (joint.Type == RigJointType::ConeTwist)
                    {
                        auto cone = std::make_unique<btConeTwistConstraint>(a, b, frameA, frameB);
                        cone->setLimit(glm::radians(joint.SwingSpan1), glm::radians(joint.SwingSpan2),
                            glm::radians(joint.TwistSpan), 1.0f, ConeTwistJointDesc{}.LimitBias);
                        m_constraints.push_back(std::move(cone));
                    }
                    else
                    {
                        auto hinge = std::make_unique<btHingeConstraint>(a, b, frameA, frameB);
                        hinge->setLimit(
                            glm::radians(joint.LowerLimit), glm::radians(joint.UpperLimit), 0.9f, HingeJointDesc{}.LimitBias);
                        m_constraints.push_back(std::move(hinge));
                    }
                    m_world->addConstraint(m_constraints.back().get(), true);
                }
            }
        }

        ~PlainRagdollScene()
        {
            for (auto& constraint : m_constraints)
                m_world->removeConstraint(constraint.get());
            for (auto& body : m_bodies)
                m_world->removeRigidBody(body.get());
        }

        void Step() { m_world->stepSimulation(c_Step, 0, c_Step); }

        bool Asleep() const
        {
            for (const auto& body : m_bodies)
                if (!body->isStaticObject() && body->isActive())
                    return false;
            return true;
        }

    private:
        btRigidBody* AddBody(float mass, btCollisionShape* shape, const btTransform& pose, int layer, float friction)
        {
            btVector3 inertia(0.0f, 0.0f, 0.0f);
            if (mass > 0.0f)
                shape->calculateLocalInertia(mass, inertia);
            m_motions.push_back(std::make_unique<btDefaultMotionState>(pose));
            btRigidBody::btRigidBodyConstructionInfo info(mass, m_motions.back().get(), shape, inertia);
            info.m_friction = friction;
            m_bodies.push_back(std::make_unique<btRigidBody>(info));
            m_world->addRigidBody(m_bodies.back().get(), 1 << layer, -1);
            return m_bodies.back().get();
        }

        std::unique_ptr<btDefaultCollisionConfiguration> m_config;
        std::unique_ptr<btCollisionDispatcher> m_dispatcher;
        std::unique_ptr<btBroadphaseInterface> m_broadphase;
        std::unique_ptr<btSequentialImpulseConstraintSolver> m_solver;
        std::unique_ptr<btDiscreteDynamicsWorld> m_world;
        std::vector<std::unique_ptr<btCollisionShape>> m_shapes;
        std::vector<std::unique_ptr<btDefaultMotionState>> m_motions;
        std::vector<std::unique_ptr<btRigidBody>> m_bodies;
        std::vector<std::unique_ptr<btTypedConstraint>> m_constraints;
    };

    // ---- Benchmarks --------------------------------------------------------------------------

    template <typename Scene, int Steps>
    void RagdollSteps(benchmark::State& state)
    {
        const int n = static_cast<int>(state.range(0));
        double totalSeconds = 0.0;
        long long steps = 0;
        for (auto _ : state)
        {
            Scene scene(n);
            const auto start = Clock::now();
            for (int i = 0; i < Steps; ++i)
                scene.Step();
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            state.SetIterationTime(seconds);
            totalSeconds += seconds;
            steps += Steps;
        }
        state.counters["ms_per_step"] = 1000.0 * totalSeconds / static_cast<double>(steps);
        state.counters["bodies"] = 11.0 * n;
    }

    // A pile that has fallen asleep: the cost of one more step, against its first 100 steps.
    template <typename Scene>
    void RagdollSettled(benchmark::State& state)
    {
        const int n = static_cast<int>(state.range(0));
        Scene scene(n);
        const auto activeStart = Clock::now();
        for (int i = 0; i < 100; ++i)
            scene.Step();
        const double activeMs = 1000.0 * std::chrono::duration<double>(Clock::now() - activeStart).count() / 100.0;
        int settleSteps = 100;
        while (!scene.Asleep() && settleSteps < c_MaxSettleSteps)
        {
            scene.Step();
            ++settleSteps;
        }
        if (!scene.Asleep())
        {
            state.SkipWithError("the pile did not fall asleep");
            return;
        }
        double totalSeconds = 0.0;
        long long steps = 0;
        for (auto _ : state)
        {
            const auto start = Clock::now();
            scene.Step();
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            state.SetIterationTime(seconds);
            totalSeconds += seconds;
            ++steps;
        }
        const double settledMs = 1000.0 * totalSeconds / static_cast<double>(steps);
        state.counters["ms_per_step"] = settledMs;
        state.counters["active_ms_per_step"] = activeMs;
        state.counters["settled_share"] = settledMs / activeMs;
        state.counters["steps_to_sleep"] = settleSteps;
    }

    void RagdollArgs(benchmark::internal::Benchmark* b)
    {
        b->Arg(10)->Arg(30)->Arg(136)->UseManualTime()->Unit(benchmark::kMillisecond);
    }

    void BM_RagdollStep100(benchmark::State& state) { RagdollSteps<EngineRagdollScene, 100>(state); }
    void BM_PlainRagdollStep100(benchmark::State& state) { RagdollSteps<PlainRagdollScene, 100>(state); }
    void BM_RagdollStep600(benchmark::State& state) { RagdollSteps<EngineRagdollScene, 600>(state); }
    void BM_PlainRagdollStep600(benchmark::State& state) { RagdollSteps<PlainRagdollScene, 600>(state); }
    void BM_RagdollSettledStep(benchmark::State& state) { RagdollSettled<EngineRagdollScene>(state); }
    void BM_PlainRagdollSettledStep(benchmark::State& state) { RagdollSettled<PlainRagdollScene>(state); }

    BENCHMARK(BM_RagdollStep100)->Apply(RagdollArgs);
    BENCHMARK(BM_PlainRagdollStep100)->Apply(RagdollArgs);
    BENCHMARK(BM_RagdollStep600)->Apply(RagdollArgs);
    BENCHMARK(BM_PlainRagdollStep600)->Apply(RagdollArgs);
    BENCHMARK(BM_RagdollSettledStep)->Apply(RagdollArgs);
    BENCHMARK(BM_PlainRagdollSettledStep)->Apply(RagdollArgs);

    // One 0.1 m sphere sweep of 2 m (a projectile's step at 100 m/s) through a field of 1,000
    // bodies of mixed shapes, from a different place each time.
    void BM_SphereCast1000Bodies(benchmark::State& state)
    {
        PhysicsLayers layers;
        PhysicsWorld world(layers);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> spread(-40.0f, 40.0f);
        std::uniform_real_distribution<float> height(0.0f, 6.0f);
        for (int i = 0; i < 1000; ++i)
        {
            BodyDesc desc;
            desc.Pose.Position = {spread(random), height(random), spread(random)};
            desc.Mass = (i % 3 == 0) ? 0.0f : 1.0f;
            desc.Kinematic = i % 3 == 1;
            const BodyId body = world.CreateBody(desc);
            ColliderDesc shape;
            shape.Type = i % 2 == 0 ? ShapeType::Box : ShapeType::Capsule;
            shape.HalfExtents = glm::vec3(0.4f);
            shape.Radius = 0.2f;
            shape.Height = 1.0f;
            world.AddCollider(body, shape);
        }
        std::vector<glm::vec3> starts;
        std::vector<glm::vec3> directions;
        for (int i = 0; i < 1024; ++i)
        {
            starts.push_back({spread(random), height(random), spread(random)});
            directions.push_back(glm::normalize(glm::vec3(spread(random), 0.1f * spread(random), spread(random))));
        }
        std::size_t next = 0;
        long long hits = 0;
        for (auto _ : state)
        {
            PhysicsHit hit;
            hits += world.SphereCast(starts[next], 0.1f, directions[next], 2.0f, hit) ? 1 : 0;
            benchmark::DoNotOptimize(hit);
            next = (next + 1) % starts.size();
        }
        state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    }
    BENCHMARK(BM_SphereCast1000Bodies)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
