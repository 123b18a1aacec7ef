// Costs of the engine's physics against the same scenes built with plain Bullet calls.
//
// Ragdoll scenes: N humanoid ragdolls (11 bodies, 10 joints each) standing 1.5 m apart on a grid,
// collapsing onto a ground box under gravity. "Step100" times the first 100 steps (everything
// falling), "Step600" the first 600 (falling, then settling), "Settled" one step once every body
// sleeps, "Stand" 300 steps of living ragdolls whose muscles hold them in their standing pose.
// Each reports `ms_per_step`, the mean CPU time of the stepping thread over the steps it timed (the
// machine may be shared); scene building is not timed.
//
// Builds of each scene: "Ragdoll" is the game's way, copies of the shipped humanoid skin in a
// running engine (components, PhysicsSystem, puppet drive and transform sync; one engine frame of
// exactly one fixed step per step, with the skins' animators and renderers switched off so the
// figure is the physics alone). "RagdollWorld" steps that same scene's physics world alone: the
// very same simulation, so the difference is what the engine layer costs on top of it (between
// separately built scenes the collapse differs by chance, and so does the work of the contacts).
// "Server" builds the same bodies straight on the physics server;
// "Plain" with Bullet calls only, with the same settings as the engine (joint limit bias, box
// margins, bounds refreshed for awake objects only, the skin's damping), and for "Stand" the same
// velocity drive written against Bullet, so that the differences are the engine's own costs.

#include "engine/anim/AnimationTypes.h"
#include "engine/anim/Animator.h"
#include "engine/assets/ContentLibrary.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsLayers.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RagdollBodies.h"
#include "engine/physics/RagdollRigDesc.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ragdoll/RagdollPuppet.h"
#include "engine/ragdoll/RagdollTypes.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace engine;

namespace
{
    constexpr float c_Spacing = 1.5f;
    constexpr float c_Step = PhysicsWorld::c_FixedStep;
    // Steps allowed for a pile to fall asleep before the settled figures are taken.
    constexpr int c_MaxSettleSteps = 6000;
    // Every collapsing ragdoll starts with its chest moving, so that it does not stand balanced for
    // a while on numerical noise (which differs between the builds of a scene). Diagonally, so that
    // each falls into the gap between its neighbours rather than onto the next one in its row.
    constexpr glm::vec3 c_Nudge{1.06f, 0.0f, 1.06f};

    // The CPU time of this thread: the machine is shared, and time spent waiting for a core is
    // not the scene's cost.
    double ThreadSeconds()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
    }

    btVector3 ToBt(glm::vec3 v) { return btVector3(v.x, v.y, v.z); }
    btQuaternion ToBt(glm::quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
    btTransform ToBt(const PhysicsPose& p) { return btTransform(ToBt(p.Rotation), ToBt(p.Position)); }

    glm::vec3 GridPosition(int i, int n)
    {
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
        const float half = 0.5f * c_Spacing * static_cast<float>(side - 1);
        return {c_Spacing * static_cast<float>(i % side) - half, 0.0f, c_Spacing * static_cast<float>(i / side) - half};
    }

    // What the shipped skin sets: its parts' damping and friction on the humanoid rig, and its
    // muscles' drive, so that every build of a scene simulates the same bodies the same way.
    struct SkinSettings
    {
        RagdollRigDesc Rig;
        float MuscleGain = 0.0f;
        float MuscleAcceleration = 0.0f;
        float MuscleAngularAcceleration = 0.0f;
    };

    // Read once, before any scene's engine runs.
    const SkinSettings& Skin()
    {
        static const SkinSettings s_skin = [] {
            SkinSettings settings;
            RagdollRigDesc& rig = settings.Rig;
            rig = BuildHumanoidRig();
            Engine engine;
            RegisterPhysicsTypes();
            RegisterRagdollTypes();
            RegisterAnimationTypes();
            RegisterRenderTypes();
            (void)LoadPhysicsLayers(SPELLSLING_CONTENT_DIR);
            ContentLibrary content(SPELLSLING_CONTENT_DIR);
            std::string error;
            if (GameObject* skin = content.LoadPrefab("skins/humanoid", error))
            {
                const GameObject& hips = skin->GetTransform().Find("RagdollRig/Hips")->GetGameObject();
                const Rigidbody* body = hips.GetComponent<Rigidbody>();
                rig.LinearDamping = Rigidbody::DampingFromDrag(body->GetDrag());
                rig.AngularDamping = Rigidbody::DampingFromDrag(body->GetAngularDrag());
                rig.Friction = hips.GetComponent<Collider>()->GetFriction();
                const RagdollPuppet* puppet = skin->GetComponentInChildren<RagdollPuppet>(true);
                settings.MuscleGain = puppet->GetMuscleGain();
                settings.MuscleAcceleration = puppet->GetMaxMuscleAcceleration();
                settings.MuscleAngularAcceleration = puppet->GetMaxMuscleAngularAcceleration();
            }
            return settings;
        }();
        return s_skin;
    }

    // ---- The scene on the physics server -----------------------------------------------------

    class ServerRagdollScene
    {
    public:
        explicit ServerRagdollScene(int n)
        {
            const RagdollRigDesc& rig = Skin().Rig;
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
            const std::size_t chest = static_cast<std::size_t>(rig.FindBone("Chest"));
            for (int i = 0; i < n; ++i)
            {
                const RagdollBodies bodies =
                    CreateRagdollBodies(*m_world, rig, PhysicsPose{GridPosition(i, n), glm::identity<glm::quat>()}, 2);
                m_world->SetLinearVelocity(bodies.Bodies[chest], c_Nudge);
            }
        }

        void Step() { m_world->Step(c_Step); }
        bool Asleep() const { return m_world->AwakeBodyCount() == 0; }

    private:
        std::unique_ptr<PhysicsWorld> m_world;
    };

    // ---- The scene the game's way: copies of the skin in a running engine ---------------------

    class SkinRagdollScene
    {
    public:
        /// Dead skins collapse; living ones stand on their muscles (active mode). With `worldOnly`
        /// a step is the physics world's step alone: the same bodies without the engine around them.
        SkinRagdollScene(int n, bool alive, bool worldOnly = false) : m_worldOnly(worldOnly)
        {
            m_engine = std::make_unique<Engine>();
            RegisterPhysicsTypes();
            RegisterRagdollTypes();
            RegisterAnimationTypes();
            RegisterRenderTypes();
            (void)LoadPhysicsLayers(SPELLSLING_CONTENT_DIR);
            m_content = std::make_unique<ContentLibrary>(SPELLSLING_CONTENT_DIR);
            ContentLibrary::SetCurrent(m_content.get());

            GameObject* ground = m_engine->GetScene().CreateGameObject("Ground");
            ground->GetTransform().SetPosition({0.0f, -0.5f, 0.0f});
            ground->SetLayer(LayerMask::NameToLayer("Ground"));
            ground->AddComponent<BoxCollider>()->SetSize({120.0f, 1.0f, 120.0f});

            std::string error;
            GameObject* prefab = m_content->LoadPrefab("skins/humanoid", error);
            if (!prefab)
                return;
            for (int i = 0; i < n; ++i)
            {
                GameObject* skin = Instantiate(*prefab, GridPosition(i, n), math::Identity());
                // Physics alone: the bones hold their rest pose and nothing is drawn.
                for (Animator* animator : skin->GetComponentsInChildren<Animator>())
                    animator->SetEnabled(false);
                for (MeshRenderer* renderer : skin->GetComponentsInChildren<MeshRenderer>())
                    renderer->SetEnabled(false);
                RagdollPuppet* puppet = skin->GetComponentInChildren<RagdollPuppet>();
                if (alive)
                    puppet->SetMode(PuppetMode::Active);
                else
                {
                    puppet->SetState(PuppetState::Dead);
                    puppet->GetBody("Chest")->SetVelocity(c_Nudge);
                }
            }
            // Built now, outside the timing.
            PhysicsSystem::Get().GetWorld();
            m_ready = true;
        }

        ~SkinRagdollScene()
        {
            ContentLibrary::SetCurrent(nullptr);
            m_engine.reset();
            m_content.reset();
        }

        bool Ready() const { return m_ready; }
        /// One engine frame of exactly one fixed step (or the world's step alone).
        void Step()
        {
            if (m_worldOnly)
                PhysicsSystem::Get().GetWorld().Step(c_Step);
            else
                m_engine->Tick(c_Step);
        }
        bool Asleep() const { return PhysicsSystem::Get().GetWorld().AwakeBodyCount() == 0; }

    private:
        std::unique_ptr<Engine> m_engine;
        std::unique_ptr<ContentLibrary> m_content;
        bool m_worldOnly = false;
        bool m_ready = false;
    };

    // ---- The same scene with plain Bullet calls ----------------------------------------------

    class PlainRagdollScene
    {
    public:
        /// With `drive`, every body's velocities are set towards its standing pose each step, as
        /// the puppet's muscles do (same gain, caps and gravity allowance).
        explicit PlainRagdollScene(int n, bool drive = false) : m_drive(drive)
        {
            const RagdollRigDesc& rig = Skin().Rig;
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
                    const btTransform pose = ToBt(root * bone.Pose);
                    btRigidBody* body = AddBody(bone.Mass, shape, pose, 2, rig.Friction);
                    body->setDamping(rig.LinearDamping, rig.AngularDamping);
                    body->setSleepingThresholds(rig.SleepLinearThreshold, rig.SleepAngularThreshold);
                    bones.push_back(body);
                    m_goals.push_back(Goal{body, pose});
                }
                if (!m_drive)
                    bones[static_cast<std::size_t>(rig.FindBone("Chest"))]->setLinearVelocity(ToBt(c_Nudge));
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

        void Step()
        {
            if (m_drive)
                Drive();
            m_world->stepSimulation(c_Step, 0, c_Step);
        }

        bool Asleep() const
        {
            for (const auto& body : m_bodies)
                if (!body->isStaticObject() && body->isActive())
                    return false;
            return true;
        }

    private:
        struct Goal
        {
            btRigidBody* Body;
            btTransform Pose;
        };

        static btVector3 Capped(const btVector3& v, btScalar most)
        {
            const btScalar length = v.length();
            return length > most ? v * (most / length) : v;
        }

        void Drive()
        {
            const SkinSettings& skin = Skin();
            const btVector3 gravityStep = m_world->getGravity() * c_Step;
            for (const Goal& goal : m_goals)
            {
                btRigidBody& body = *goal.Body;
                const btVector3 velocity = body.getLinearVelocity();
                const btVector3 wanted = skin.MuscleGain * (goal.Pose.getOrigin() - body.getCenterOfMassPosition()) - gravityStep;
                body.setLinearVelocity(velocity + Capped(wanted - velocity, skin.MuscleAcceleration * c_Step));
                btQuaternion gap = goal.Pose.getRotation() * body.getOrientation().inverse();
                if (gap.w() < 0)
                    gap = -gap;
                const btVector3 axis(gap.x(), gap.y(), gap.z());
                const btScalar sinHalf = axis.length();
                const btVector3 turn = sinHalf < 1e-9f ? 2.0f * axis : axis * (2.0f * std::atan2(sinHalf, gap.w()) / sinHalf);
                const btVector3 spin = body.getAngularVelocity();
                body.setAngularVelocity(spin + Capped(skin.MuscleGain * turn - spin, skin.MuscleAngularAcceleration * c_Step));
                body.activate(true);
            }
        }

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

        bool m_drive;
        std::unique_ptr<btDefaultCollisionConfiguration> m_config;
        std::unique_ptr<btCollisionDispatcher> m_dispatcher;
        std::unique_ptr<btBroadphaseInterface> m_broadphase;
        std::unique_ptr<btSequentialImpulseConstraintSolver> m_solver;
        std::unique_ptr<btDiscreteDynamicsWorld> m_world;
        std::vector<std::unique_ptr<btCollisionShape>> m_shapes;
        std::vector<std::unique_ptr<btDefaultMotionState>> m_motions;
        std::vector<std::unique_ptr<btRigidBody>> m_bodies;
        std::vector<std::unique_ptr<btTypedConstraint>> m_constraints;
        std::vector<Goal> m_goals;
    };

    // ---- Benchmarks --------------------------------------------------------------------------

    struct DeadSkins : SkinRagdollScene
    {
        explicit DeadSkins(int n) : SkinRagdollScene(n, false) {}
    };
    struct DeadSkinsWorldOnly : SkinRagdollScene
    {
        explicit DeadSkinsWorldOnly(int n) : SkinRagdollScene(n, false, true) {}
    };
    struct LivingSkins : SkinRagdollScene
    {
        explicit LivingSkins(int n) : SkinRagdollScene(n, true) {}
    };
    struct DrivenPlain : PlainRagdollScene
    {
        explicit DrivenPlain(int n) : PlainRagdollScene(n, true) {}
    };

    template <typename Scene, int Steps>
    void RagdollSteps(benchmark::State& state)
    {
        const int n = static_cast<int>(state.range(0));
        double totalSeconds = 0.0;
        long long steps = 0;
        for (auto _ : state)
        {
            Scene scene(n);
            const double start = ThreadSeconds();
            for (int i = 0; i < Steps; ++i)
                scene.Step();
            const double seconds = ThreadSeconds() - start;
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
        const double activeStart = ThreadSeconds();
        for (int i = 0; i < 100; ++i)
            scene.Step();
        const double activeMs = 1000.0 * (ThreadSeconds() - activeStart) / 100.0;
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
            const double start = ThreadSeconds();
            scene.Step();
            const double seconds = ThreadSeconds() - start;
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

    void BM_RagdollStep100(benchmark::State& state) { RagdollSteps<DeadSkins, 100>(state); }
    void BM_RagdollWorldStep100(benchmark::State& state) { RagdollSteps<DeadSkinsWorldOnly, 100>(state); }
    void BM_RagdollWorldStep600(benchmark::State& state) { RagdollSteps<DeadSkinsWorldOnly, 600>(state); }
    void BM_RagdollWorldSettledStep(benchmark::State& state) { RagdollSettled<DeadSkinsWorldOnly>(state); }
    void BM_ServerStep100(benchmark::State& state) { RagdollSteps<ServerRagdollScene, 100>(state); }
    void BM_PlainStep100(benchmark::State& state) { RagdollSteps<PlainRagdollScene, 100>(state); }
    void BM_RagdollStep600(benchmark::State& state) { RagdollSteps<DeadSkins, 600>(state); }
    void BM_ServerStep600(benchmark::State& state) { RagdollSteps<ServerRagdollScene, 600>(state); }
    void BM_PlainStep600(benchmark::State& state) { RagdollSteps<PlainRagdollScene, 600>(state); }
    void BM_RagdollSettledStep(benchmark::State& state) { RagdollSettled<DeadSkins>(state); }
    void BM_ServerSettledStep(benchmark::State& state) { RagdollSettled<ServerRagdollScene>(state); }
    void BM_PlainSettledStep(benchmark::State& state) { RagdollSettled<PlainRagdollScene>(state); }
    void BM_RagdollStandStep(benchmark::State& state) { RagdollSteps<LivingSkins, 300>(state); }
    void BM_PlainStandStep(benchmark::State& state) { RagdollSteps<DrivenPlain, 300>(state); }

    BENCHMARK(BM_RagdollStep100)->Apply(RagdollArgs);
    BENCHMARK(BM_RagdollWorldStep100)->Apply(RagdollArgs);
    BENCHMARK(BM_ServerStep100)->Apply(RagdollArgs);
    BENCHMARK(BM_PlainStep100)->Apply(RagdollArgs);
    BENCHMARK(BM_RagdollStep600)->Apply(RagdollArgs);
    BENCHMARK(BM_RagdollWorldStep600)->Apply(RagdollArgs);
    BENCHMARK(BM_ServerStep600)->Apply(RagdollArgs);
    BENCHMARK(BM_PlainStep600)->Apply(RagdollArgs);
    BENCHMARK(BM_RagdollSettledStep)->Apply(RagdollArgs);
    BENCHMARK(BM_RagdollWorldSettledStep)->Apply(RagdollArgs);
    BENCHMARK(BM_ServerSettledStep)->Apply(RagdollArgs);
    BENCHMARK(BM_PlainSettledStep)->Apply(RagdollArgs);
    BENCHMARK(BM_RagdollStandStep)->Apply(RagdollArgs);
    BENCHMARK(BM_PlainStandStep)->Apply(RagdollArgs);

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
