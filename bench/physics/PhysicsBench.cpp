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
// figure is the physics alone). "RagdollWorld" steps that same scene's physics world alone.
// "RagdollPlain" is that same scene with Bullet calls only: the skins' own parts, surfaces, filters
// and joint frames, given to Bullet in the order the engine gives them, so that it is the very
// same simulation (every body in the same place after 600 steps, which "RagdollVsPlain" checks
// while it steps both in turns) and the difference is the engine's own cost. "RagdollServer"
// builds the engine's humanoid rig straight on the physics server (a different rig and collapse).
// For "Stand" the plain scene drives its bodies with the same velocity drive written against
// Bullet. The ragdoll steps also report `warm_allocs_per_step`, what a step allocates once warm.

#include "engine/anim/AnimationTypes.h"
#include "engine/anim/Animator.h"
#include "engine/assets/ContentLibrary.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/PhysicsLayers.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RagdollBodies.h"
#include "engine/physics/RagdollRigDesc.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/ragdoll/RagdollPuppet.h"
#include "engine/ragdoll/RagdollTypes.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include "AllocationCount.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace engine;

namespace
{
    constexpr float c_Spacing = 1.5f;
    constexpr float c_Step = PhysicsWorld::c_FixedStep;
    // Steps allowed for a pile to fall asleep before the settled figures are taken.
    constexpr int c_MaxSettleSteps = 6000;
    // Steps after which a scene counts as warm (its buffers grown to size).
    constexpr int c_WarmSteps = 10;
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
    btTransform ToBt(const PhysicsPose& p) { return btTransform(ToBt(glm::normalize(p.Rotation)), ToBt(p.Position)); }

    glm::vec3 GridPosition(int i, int n)
    {
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
        const float half = 0.5f * c_Spacing * static_cast<float>(side - 1);
        return {c_Spacing * static_cast<float>(i % side) - half, 0.0f, c_Spacing * static_cast<float>(i / side) - half};
    }

    PhysicsPose PoseOf(const Transform& t) { return PhysicsPose{t.GetPosition(), t.GetRotation()}; }

    // The ground box of every ragdoll scene.
    GameObject* AddGround(Engine& engine)
    {
        GameObject* ground = engine.GetScene().CreateGameObject("Ground");
        ground->GetTransform().SetPosition({0.0f, -0.5f, 0.0f});
        ground->SetLayer(LayerMask::NameToLayer("Ground"));
        ground->AddComponent<BoxCollider>()->SetSize({120.0f, 1.0f, 120.0f});
        return ground;
    }

    // What loading the skin needs in a fresh engine: its component types and the layer table.
    void PrepareContent()
    {
        RegisterPhysicsTypes();
        RegisterRagdollTypes();
        RegisterAnimationTypes();
        RegisterRenderTypes();
        (void)LoadPhysicsLayers(SPELLSLING_CONTENT_DIR);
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
            PrepareContent();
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
            PrepareContent();
            m_content = std::make_unique<ContentLibrary>(SPELLSLING_CONTENT_DIR);
            ContentLibrary::SetCurrent(m_content.get());

            AddGround(*m_engine);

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
                for (Rigidbody* body : skin->GetComponentsInChildren<Rigidbody>())
                    m_bodies.emplace_back(body);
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

        /// Where each part's body stands, skin by skin in rig order.
        std::vector<glm::vec3> Positions() const
        {
            std::vector<glm::vec3> positions;
            const PhysicsWorld& world = PhysicsSystem::Get().GetWorld();
            for (const Ref<Rigidbody>& body : m_bodies)
                positions.push_back(body ? world.GetPose(body->GetBodyId()).Position : glm::vec3(NAN));
            return positions;
        }

    private:
        std::vector<Ref<Rigidbody>> m_bodies;
        std::unique_ptr<Engine> m_engine;
        std::unique_ptr<ContentLibrary> m_content;
        bool m_worldOnly = false;
        bool m_ready = false;
    };

    // ---- The same scene with plain Bullet calls ----------------------------------------------

    // What the plain scene needs of the skins: each part and joint as the engine hands it to the
    // world (the same poses, sizes, masses, surfaces, filters and joint frames, computed the same
    // way), read from copies of the skin standing where the engine scene puts them.
    struct PlainPart
    {
        PhysicsPose Pose;
        float Mass = 1.0f;
        float LinearDamping = 0.0f;
        float AngularDamping = 0.0f;
        float SleepLinear = 0.0f;
        float SleepAngular = 0.0f;
        ShapeType Shape = ShapeType::Box;
        glm::vec3 HalfExtents{0.0f};
        float Radius = 0.0f;
        float Height = 0.0f;
        float Friction = 0.5f;
        float Restitution = 0.0f;
        int Group = 0;
        int Mask = 0;
    };

    struct PlainJoint
    {
        bool Hinge = false;
        std::size_t A = 0;
        std::size_t B = 0;
        PhysicsPose FrameA;
        PhysicsPose FrameB;
        bool DisableCollision = true;
        // Cone: swing spans and twist span; hinge: limits (used or not). [Units: degrees]
        float Swing1 = 0.0f;
        float Swing2 = 0.0f;
        float Twist = 0.0f;
        bool UseLimits = false;
        float Lower = 0.0f;
        float Upper = 0.0f;
    };

    struct PlainSkin
    {
        std::vector<PlainPart> Parts;
        // The part that is nudged.
        std::size_t Chest = 0;
        std::vector<PlainJoint> Joints;
    };

    struct PlainGround
    {
        PhysicsPose Pose;
        glm::vec3 HalfExtents{0.0f};
        float Friction = 0.5f;
        float Restitution = 0.0f;
        int Group = 0;
        int Mask = 0;
    };

    // Reads `n` copies of the skin, standing on the grid, the way the physics system builds them.
    void DescribeSkins(int n, std::vector<PlainSkin>& skins, PlainGround& plainGround)
    {
        Engine engine;
        PrepareContent();
        ContentLibrary content(SPELLSLING_CONTENT_DIR);
        const PhysicsLayers& layers = PhysicsLayers::Current();

        const GameObject* ground = AddGround(engine);
        const BoxCollider* box = ground->GetComponent<BoxCollider>();
        plainGround.Pose = PoseOf(ground->GetTransform());
        plainGround.HalfExtents = 0.5f * glm::abs(box->GetSize());
        plainGround.Friction = box->GetFriction();
        plainGround.Restitution = box->GetBounciness();
        plainGround.Group = static_cast<int>(LayerMask::FromLayer(ground->GetLayer()).Value);
        plainGround.Mask = static_cast<int>(layers.CollisionMask(ground->GetLayer()));

        std::string error;
        GameObject* prefab = content.LoadPrefab("skins/humanoid", error);
        if (!prefab)
            return;
        const BodyDesc defaults;
        for (int i = 0; i < n; ++i)
        {
            const GameObject* copy = Instantiate(*prefab, GridPosition(i, n), math::Identity());
            const std::vector<Rigidbody*> bodies = copy->GetComponentsInChildren<Rigidbody>();
            PlainSkin& skin = skins.emplace_back();
            for (const Rigidbody* body : bodies)
            {
                const GameObject& object = body->GetGameObject();
                if (object.GetName() == "Chest")
                    skin.Chest = skin.Parts.size();
                PlainPart& part = skin.Parts.emplace_back();
                part.Pose = PoseOf(body->GetTransform());
                part.Mass = body->GetMass();
                part.LinearDamping = Rigidbody::DampingFromDrag(body->GetDrag());
                part.AngularDamping = Rigidbody::DampingFromDrag(body->GetAngularDrag());
                part.SleepLinear = defaults.SleepLinearThreshold;
                part.SleepAngular = defaults.SleepAngularThreshold;
                part.Group = static_cast<int>(LayerMask::FromLayer(object.GetLayer()).Value);
                part.Mask = static_cast<int>(layers.CollisionMask(object.GetLayer()));
                const Collider* collider = object.GetComponent<Collider>();
                part.Friction = collider->GetFriction();
                part.Restitution = collider->GetBounciness();
                if (const auto* c = dynamic_cast<const BoxCollider*>(collider))
                {
                    part.Shape = ShapeType::Box;
                    part.HalfExtents = 0.5f * glm::abs(c->GetSize());
                }
                else if (const auto* c = dynamic_cast<const SphereCollider*>(collider))
                {
                    part.Shape = ShapeType::Sphere;
                    part.Radius = std::abs(c->GetRadius());
                }
                else if (const auto* c = dynamic_cast<const CapsuleCollider*>(collider))
                {
                    part.Shape = ShapeType::Capsule;
                    part.Radius = std::abs(c->GetRadius());
                    part.Height = std::max(std::abs(c->GetHeight()), 2.0f * part.Radius);
                }
            }
            for (std::size_t b = 0; b < bodies.size(); ++b)
            {
                const Joint* joint = bodies[b]->GetGameObject().GetComponent<Joint>();
                if (!joint)
                    continue;
                const auto connected = std::find(bodies.begin(), bodies.end(), joint->GetConnectedBody());
                PlainJoint& plain = skin.Joints.emplace_back();
                plain.A = static_cast<std::size_t>(connected - bodies.begin());
                plain.B = b;
                plain.FrameB = joint->GetLocalFrame();
                const PhysicsPose connectedPose = PoseOf((*connected)->GetTransform());
                const PhysicsPose ownPose = PoseOf(joint->GetTransform());
                plain.FrameA = Inverse(connectedPose) * ownPose * plain.FrameB;
                plain.DisableCollision = !joint->GetEnableCollision();
                if (const auto* hinge = dynamic_cast<const HingeJoint*>(joint))
                {
                    plain.Hinge = true;
                    plain.UseLimits = hinge->GetUseLimits();
                    plain.Lower = std::min(hinge->GetLowerLimit(), hinge->GetUpperLimit());
                    plain.Upper = std::max(hinge->GetLowerLimit(), hinge->GetUpperLimit());
                }
                else if (const auto* cone = dynamic_cast<const CharacterJoint*>(joint))
                {
                    plain.Swing1 = std::max(0.0f, cone->GetSwing1Limit());
                    plain.Swing2 = std::max(0.0f, cone->GetSwing2Limit());
                    plain.Twist = std::max(0.0f, cone->GetTwistLimit());
                }
            }
        }
    }

    class PlainRagdollScene
    {
    public:
        /// The dead skins' scene. With `drive`, every body's velocities are set towards its
        /// standing pose each step instead, as the puppet's muscles do (same gain, caps and
        /// gravity allowance), and nothing is nudged.
        ///
        /// The calls are those the engine makes for the same scene, in its order: per skin, its
        /// bodies (shapeless at first), then the ground once, then each body's shape (which takes
        /// the body out of the world and back with its filter), then the joints, then the nudge.
        /// Bullet's results depend on the order of its arrays and of its broadphase tree, so only
        /// the same order gives the same simulation.
        explicit PlainRagdollScene(int n, bool drive = false) : m_drive(drive)
        {
            std::vector<PlainSkin> skins;
            PlainGround ground;
            DescribeSkins(n, skins, ground);
            m_config = std::make_unique<btDefaultCollisionConfiguration>();
            m_dispatcher = std::make_unique<btCollisionDispatcher>(m_config.get());
            m_broadphase = std::make_unique<btDbvtBroadphase>();
            m_solver = std::make_unique<btSequentialImpulseConstraintSolver>();
            m_world = std::make_unique<btDiscreteDynamicsWorld>(
                m_dispatcher.get(), m_broadphase.get(), m_solver.get(), m_config.get());
            m_world->setGravity(ToBt(PhysicsWorld::c_DefaultGravity));
            m_world->setForceUpdateAllAabbs(false);

            for (std::size_t s = 0; s < skins.size(); ++s)
            {
                const PlainSkin& skin = skins[s];
                const std::size_t first = m_bodies.size();
                for (const PlainPart& part : skin.Parts)
                {
                    m_motions.push_back(std::make_unique<btDefaultMotionState>(ToBt(part.Pose)));
                    btRigidBody::btRigidBodyConstructionInfo info(
                        part.Mass, m_motions.back().get(), &m_emptyShape, btVector3(1.0f, 1.0f, 1.0f));
                    info.m_linearDamping = part.LinearDamping;
                    info.m_angularDamping = part.AngularDamping;
                    info.m_friction = BodyDesc{}.Friction;
                    info.m_restitution = BodyDesc{}.Restitution;
                    info.m_linearSleepingThreshold = part.SleepLinear;
                    info.m_angularSleepingThreshold = part.SleepAngular;
                    m_bodies.push_back(std::make_unique<btRigidBody>(info));
                    btRigidBody& body = *m_bodies.back();
                    SetDynamic(body, part.Mass);
                    m_world->addRigidBody(&body, 0, 0);
                    SetDynamic(body, part.Mass);
                    m_goals.push_back(Goal{&body, ToBt(part.Pose)});
                }
                if (s == 0)
                {
                    auto groundBox = std::make_unique<btBoxShape>(ToBt(ground.HalfExtents));
                    SetBoxMargin(*groundBox, ground.HalfExtents);
                    m_ground.setCollisionShape(groundBox.get());
                    m_ground.setFriction(ground.Friction);
                    m_ground.setRestitution(ground.Restitution);
                    m_ground.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
                    m_ground.setWorldTransform(ToBt(ground.Pose) * ToBt(PhysicsPose{}));
                    m_world->addCollisionObject(&m_ground, ground.Group, ground.Mask);
                    m_ground.forceActivationState(ISLAND_SLEEPING);
                    m_shapes.push_back(std::move(groundBox));
                }
                for (std::size_t p = 0; p < skin.Parts.size(); ++p)
                {
                    const PlainPart& part = skin.Parts[p];
                    btRigidBody& body = *m_bodies[first + p];
                    if (part.Shape == ShapeType::Box)
                    {
                        auto box = std::make_unique<btBoxShape>(ToBt(part.HalfExtents));
                        SetBoxMargin(*box, part.HalfExtents);
                        m_shapes.push_back(std::move(box));
                    }
                    else if (part.Shape == ShapeType::Sphere)
                        m_shapes.push_back(std::make_unique<btSphereShape>(part.Radius));
                    else
                        m_shapes.push_back(
                            std::make_unique<btCapsuleShape>(part.Radius, std::max(0.0f, part.Height - 2.0f * part.Radius)));
                    m_world->removeRigidBody(&body);
                    body.setCollisionShape(m_shapes.back().get());
                    SetDynamic(body, part.Mass);
                    body.setCcdMotionThreshold(0.0f);
                    body.setCcdSweptSphereRadius(0.0f);
                    m_world->addRigidBody(&body, part.Group, part.Mask);
                    SetDynamic(body, part.Mass);
                    body.setFriction(std::max(0.0f, part.Friction));
                    body.setRestitution(std::clamp(part.Restitution, 0.0f, 1.0f));
                }
                for (const PlainJoint& joint : skin.Joints)
                {
                    btRigidBody& a = *m_bodies[first + joint.A];
                    btRigidBody& b = *m_bodies[first + joint.B];
                    if (joint.Hinge)
                    {
                        auto hinge = std::make_unique<btHingeConstraint>(a, b, ToBt(joint.FrameA), ToBt(joint.FrameB));
                        if (joint.UseLimits)
                            hinge->setLimit(glm::radians(joint.Lower), glm::radians(joint.Upper), 0.9f,
                                std::clamp(HingeJointDesc{}.LimitBias, 0.0f, 1.0f));
                        m_constraints.push_back(std::move(hinge));
                    }
                    else
                    {
                        auto cone = std::make_unique<btConeTwistConstraint>(a, b, ToBt(joint.FrameA), ToBt(joint.FrameB));
                        cone->setLimit(glm::radians(joint.Swing1), glm::radians(joint.Swing2), glm::radians(joint.Twist),
                            1.0f, std::clamp(ConeTwistJointDesc{}.LimitBias, 0.0f, 1.0f));
                        m_constraints.push_back(std::move(cone));
                    }
                    m_world->addConstraint(m_constraints.back().get(), joint.DisableCollision);
                    a.activate(true);
                    b.activate(true);
                }
                if (!m_drive)
                {
                    btRigidBody& chest = *m_bodies[first + skin.Chest];
                    chest.activate(true);
                    chest.setLinearVelocity(ToBt(c_Nudge));
                }
            }
        }

        ~PlainRagdollScene()
        {
            for (auto& constraint : m_constraints)
                m_world->removeConstraint(constraint.get());
            for (auto& body : m_bodies)
                m_world->removeRigidBody(body.get());
            m_world->removeCollisionObject(&m_ground);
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
                if (body->isActive())
                    return false;
            return true;
        }

        /// Where each body stands, in the order they were made (skin by skin, rig order).
        std::vector<glm::vec3> Positions() const
        {
            std::vector<glm::vec3> positions;
            for (const auto& body : m_bodies)
            {
                const btVector3& p = body->getWorldTransform().getOrigin();
                positions.emplace_back(p.x(), p.y(), p.z());
            }
            return positions;
        }

    private:
        struct Goal
        {
            btRigidBody* Body;
            btTransform Pose;
        };

        // Bullet's default margin is too thick for thin boxes; the engine caps it at a quarter of
        // the thinnest half extent.
        static void SetBoxMargin(btBoxShape& box, glm::vec3 h)
        {
            box.setMargin(std::min(box.getMargin(), 0.25f * std::min({h.x, h.y, h.z})));
        }

        // A dynamic body under the world's gravity, turning as its shape does (or as a ball of
        // half a metre while it has none), awake and with its sleep timer reset.
        void SetDynamic(btRigidBody& body, float mass)
        {
            body.setCollisionFlags(
                body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
            btVector3 inertia(0.0f, 0.0f, 0.0f);
            if (body.getCollisionShape() == &m_emptyShape)
            {
                const float i = 0.4f * mass * 0.25f;
                inertia.setValue(i, i, i);
            }
            else
                body.getCollisionShape()->calculateLocalInertia(mass, inertia);
            body.setMassProps(mass, inertia);
            body.updateInertiaTensor();
            body.forceActivationState(ACTIVE_TAG);
            body.setDeactivationTime(0.0f);
            body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            body.setGravity(m_world->getGravity());
        }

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

        bool m_drive;
        std::unique_ptr<btDefaultCollisionConfiguration> m_config;
        std::unique_ptr<btCollisionDispatcher> m_dispatcher;
        std::unique_ptr<btBroadphaseInterface> m_broadphase;
        std::unique_ptr<btSequentialImpulseConstraintSolver> m_solver;
        std::unique_ptr<btDiscreteDynamicsWorld> m_world;
        btEmptyShape m_emptyShape;
        btCollisionObject m_ground;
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
        long long warmAllocations = 0;
        long long warmSteps = 0;
        for (auto _ : state)
        {
            Scene scene(n);
            const double start = ThreadSeconds();
            long long allocationsBefore = 0;
            for (int i = 0; i < Steps; ++i)
            {
                // The first steps fill the scratch buffers; after that a step should allocate nothing.
                if (i == c_WarmSteps)
                    allocationsBefore = AllocationCount();
                scene.Step();
            }
            const double seconds = ThreadSeconds() - start;
            warmAllocations += AllocationCount() - allocationsBefore;
            warmSteps += Steps - c_WarmSteps;
            state.SetIterationTime(seconds);
            totalSeconds += seconds;
            steps += Steps;
        }
        state.counters["ms_per_step"] = 1000.0 * totalSeconds / static_cast<double>(steps);
        state.counters["warm_allocs_per_step"] = static_cast<double>(warmAllocations) / static_cast<double>(warmSteps);
        state.counters["bodies"] = 11.0 * n;
        state.counters["us_per_puppet"] = 1e6 * totalSeconds / static_cast<double>(steps) / n;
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

    // The farthest any body of one scene stands from its twin in the other, in metres; infinite
    // when they do not hold the same bodies.
    double LargestGap(const std::vector<glm::vec3>& a, const std::vector<glm::vec3>& b)
    {
        if (a.size() != b.size() || a.empty())
            return static_cast<double>(INFINITY);
        double most = 0.0;
        for (std::size_t i = 0; i < a.size(); ++i)
            most = std::max(most, static_cast<double>(glm::length(a[i] - b[i])));
        return std::isnan(most) ? static_cast<double>(INFINITY) : most;
    }

    void RagdollArgs(benchmark::internal::Benchmark* b)
    {
        b->Arg(10)->Arg(30)->Arg(136)->UseManualTime()->Unit(benchmark::kMillisecond);
    }

    // One step of each scene, the engine's first or second; the CPU seconds of each. Each goes
    // first every other step, so that neither always finds the caches warm.
    template <typename EngineScene, typename PlainScene>
    std::pair<double, double> StepInTurns(EngineScene& engine, PlainScene& plain, bool engineFirst)
    {
        double engineSeconds = 0.0;
        double plainSeconds = 0.0;
        for (int turn = 0; turn < 2; ++turn)
        {
            const bool engineTurn = (turn == 0) == engineFirst;
            const double start = ThreadSeconds();
            if (engineTurn)
                engine.Step();
            else
                plain.Step();
            (engineTurn ? engineSeconds : plainSeconds) += ThreadSeconds() - start;
        }
        return {engineSeconds, plainSeconds};
    }

    // The engine's scene beside the plain one, stepped in turns so that both see the same machine
    // (on a shared machine the speed of a core changes from one second to the next). They must be
    // the same simulation, or their costs cannot be compared: every body must stand in the same
    // place after 100 and after 600 steps (the largest gap is reported, in metres). Reports the
    // mean CPU ms per step of each over the first 100 and over all 600 steps, and the engine's
    // overhead in percent of the plain step. Falling skins against plain bodies, and living skins
    // standing on their muscles against plain bodies driven the same way.
    template <typename EngineScene, typename PlainScene>
    void PairedSteps(benchmark::State& state)
    {
        // The skin is read in an engine of its own: done here, not while the engine scene runs.
        (void)Skin();
        const int n = static_cast<int>(state.range(0));
        double engineSeconds100 = 0.0;
        double plainSeconds100 = 0.0;
        double engineSeconds = 0.0;
        double plainSeconds = 0.0;
        double gap100 = 0.0;
        double gap600 = 0.0;
        long long runs = 0;
        for (auto _ : state)
        {
            PlainScene plain(n);
            EngineScene engine(n);
            double engineRun = 0.0;
            for (int i = 1; i <= 600; ++i)
            {
                const auto [engineStep, plainStep] = StepInTurns(engine, plain, i % 2 == 0);
                engineSeconds += engineStep;
                plainSeconds += plainStep;
                engineRun += engineStep;
                if (i <= 100)
                {
                    engineSeconds100 += engineStep;
                    plainSeconds100 += plainStep;
                }
                if (i == 100)
                    gap100 = std::max(gap100, LargestGap(plain.Positions(), engine.Positions()));
            }
            gap600 = std::max(gap600, LargestGap(plain.Positions(), engine.Positions()));
            state.SetIterationTime(engineRun);
            ++runs;
        }
        const double steps = 600.0 * static_cast<double>(runs);
        const double steps100 = 100.0 * static_cast<double>(runs);
        state.counters["ms_per_step_100"] = 1000.0 * engineSeconds100 / steps100;
        state.counters["plain_ms_per_step_100"] = 1000.0 * plainSeconds100 / steps100;
        state.counters["overhead_pct_100"] = 100.0 * (engineSeconds100 / plainSeconds100 - 1.0);
        state.counters["ms_per_step_600"] = 1000.0 * engineSeconds / steps;
        state.counters["plain_ms_per_step_600"] = 1000.0 * plainSeconds / steps;
        state.counters["overhead_pct_600"] = 100.0 * (engineSeconds / plainSeconds - 1.0);
        state.counters["gap_m_100"] = gap100;
        state.counters["gap_m_600"] = gap600;
        // A millimetre apart after 600 steps is already another collapse.
        if (!(gap100 <= 1e-4 && gap600 <= 1e-3))
            state.SkipWithError("the plain scene does not simulate what the engine does");
    }

    // A pile that has fallen asleep in both scenes, then stepped in turns: what a step of a
    // sleeping pile costs on the engine against plain Bullet.
    void BM_SleepingPileVsPlain(benchmark::State& state)
    {
        const int n = static_cast<int>(state.range(0));
        PlainRagdollScene plain(n);
        DeadSkins engine(n);
        int settleSteps = 0;
        while ((!plain.Asleep() || !engine.Asleep()) && settleSteps < c_MaxSettleSteps)
        {
            plain.Step();
            engine.Step();
            ++settleSteps;
        }
        if (!plain.Asleep() || !engine.Asleep())
        {
            state.SkipWithError("the piles did not fall asleep");
            return;
        }
        double engineSeconds = 0.0;
        double plainSeconds = 0.0;
        long long steps = 0;
        for (auto _ : state)
        {
            const auto [engineStep, plainStep] = StepInTurns(engine, plain, steps % 2 == 0);
            engineSeconds += engineStep;
            plainSeconds += plainStep;
            state.SetIterationTime(engineStep);
            ++steps;
        }
        state.counters["ms_per_step"] = 1000.0 * engineSeconds / static_cast<double>(steps);
        state.counters["plain_ms_per_step"] = 1000.0 * plainSeconds / static_cast<double>(steps);
        state.counters["overhead_pct"] = 100.0 * (engineSeconds / plainSeconds - 1.0);
        state.counters["steps_to_sleep"] = settleSteps;
        state.counters["gap_m"] = LargestGap(plain.Positions(), engine.Positions());
    }

    void BM_RagdollVsPlain(benchmark::State& state) { PairedSteps<DeadSkins, PlainRagdollScene>(state); }
    void BM_LivingRagdollVsPlain(benchmark::State& state) { PairedSteps<LivingSkins, DrivenPlain>(state); }

    void BM_RagdollStep100(benchmark::State& state) { RagdollSteps<DeadSkins, 100>(state); }
    void BM_RagdollPlainStep100(benchmark::State& state) { RagdollSteps<PlainRagdollScene, 100>(state); }
    void BM_RagdollWorldStep100(benchmark::State& state) { RagdollSteps<DeadSkinsWorldOnly, 100>(state); }
    void BM_RagdollServerStep100(benchmark::State& state) { RagdollSteps<ServerRagdollScene, 100>(state); }
    void BM_RagdollStep600(benchmark::State& state) { RagdollSteps<DeadSkins, 600>(state); }
    void BM_RagdollPlainStep600(benchmark::State& state) { RagdollSteps<PlainRagdollScene, 600>(state); }
    void BM_RagdollWorldStep600(benchmark::State& state) { RagdollSteps<DeadSkinsWorldOnly, 600>(state); }
    void BM_RagdollServerStep600(benchmark::State& state) { RagdollSteps<ServerRagdollScene, 600>(state); }
    void BM_RagdollSettledStep(benchmark::State& state) { RagdollSettled<DeadSkins>(state); }
    void BM_RagdollPlainSettledStep(benchmark::State& state) { RagdollSettled<PlainRagdollScene>(state); }
    void BM_RagdollWorldSettledStep(benchmark::State& state) { RagdollSettled<DeadSkinsWorldOnly>(state); }
    void BM_RagdollServerSettledStep(benchmark::State& state) { RagdollSettled<ServerRagdollScene>(state); }
    void BM_RagdollStandStep(benchmark::State& state) { RagdollSteps<LivingSkins, 300>(state); }
    void BM_RagdollPlainStandStep(benchmark::State& state) { RagdollSteps<DrivenPlain, 300>(state); }

    BENCHMARK(BM_RagdollVsPlain)->Apply(RagdollArgs);
    BENCHMARK(BM_LivingRagdollVsPlain)->Apply(RagdollArgs);
    BENCHMARK(BM_SleepingPileVsPlain)->Apply(RagdollArgs);
    BENCHMARK(BM_RagdollStep100)->Apply(RagdollArgs);
    BENCHMARK(BM_RagdollPlainStep100)->Apply(RagdollArgs);
    BENCHMARK(BM_RagdollWorldStep100)->Apply(RagdollArgs);
    BENCHMARK(BM_RagdollServerStep100)->Apply(RagdollArgs);
    BENCHMARK(BM_RagdollStep600)->Apply(RagdollArgs);
    BENCHMARK(BM_RagdollPlainStep600)->Apply(RagdollArgs);
    BENCHMARK(BM_RagdollWorldStep600)->Apply(RagdollArgs);
    BENCHMARK(BM_RagdollServerStep600)->Apply(RagdollArgs);
    BENCHMARK(BM_RagdollSettledStep)->Apply(RagdollArgs);
    BENCHMARK(BM_RagdollPlainSettledStep)->Apply(RagdollArgs);
    BENCHMARK(BM_RagdollWorldSettledStep)->Apply(RagdollArgs);
    BENCHMARK(BM_RagdollServerSettledStep)->Apply(RagdollArgs);
    BENCHMARK(BM_RagdollStandStep)->Apply(RagdollArgs);
    BENCHMARK(BM_RagdollPlainStandStep)->Apply(RagdollArgs);

    // Standing, muscle-driven crowds of 20 and 200 on the engine and on plain Bullet: how far from
    // flat a puppet's share of the step stays, Bullet's own part included, as the crowd outgrows
    // the caches.
    void CrowdArgs(benchmark::internal::Benchmark* b)
    {
        b->Arg(20)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
    BENCHMARK(BM_RagdollStandStep)->Apply(CrowdArgs);
    BENCHMARK(BM_RagdollPlainStandStep)->Apply(CrowdArgs);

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
