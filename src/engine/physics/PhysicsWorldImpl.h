#pragma once

// Private to engine_physics: the records behind the world's ids and the Bullet objects they own.
//
// Every body is a slot in `Bodies`; its colliders and joints are slots in `Colliders` and `Joints`.
// A dynamic or kinematic body owns one btRigidBody whose shape is its single solid collider (when
// that collider sits at the body's origin) or a compound of all of them. Static colliders and
// triggers are collision objects of their own, which keeps a hit on them unambiguous and costs the
// simulation nothing: static ones sleep, triggers pair with nothing in the broadphase and are
// tested once per step by `contactTest`. Every collision object carries its collider slot in
// `userIndex` (-1 for a compound rigid body, resolved through the child index) and its body slot
// in `userIndex2`.
//
// The objects of static bodies are also leaves of a tree of their own (`StaticTree`). A ray whose
// mask holds none of the layers that anything else in the world is on (`MovingLayers`, counted as
// objects enter and leave the world) searches that small tree alone: ground checks do not walk the
// broadphase's leaves of every moving part in the scene.

#include "engine/physics/BulletConvert.h"
#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <btBulletDynamicsCommon.h>

#include <array>

#include <cstdint>
#include <memory>
#include <vector>

namespace engine
{
    /// Hands Bullet the pose a kinematic body must reach and notes which dynamic bodies moved.
    class BodyMotionState final : public btMotionState
    {
    public:
        BodyMotionState(std::vector<std::uint32_t>* moved, std::uint32_t slot, const btTransform& target)
            : m_moved(moved), m_slot(slot), m_target(target)
        {
        }

        // Bullet reads this when it creates the body and, for kinematic bodies, before each step.
        void getWorldTransform(btTransform& worldTrans) const override { worldTrans = m_target; }
        // Bullet calls this once per step for every awake dynamic body.
        void setWorldTransform(const btTransform&) override { m_moved->push_back(m_slot); }

        void SetTarget(const btTransform& target)
        {
            m_targetChanged = m_targetChanged || !(target == m_target);
            m_target = target;
        }

        /// True when the target changed since the last call.
        bool TakeTargetChanged()
        {
            const bool changed = m_targetChanged;
            m_targetChanged = false;
            return changed;
        }

    private:
        std::vector<std::uint32_t>* m_moved;
        std::uint32_t m_slot;
        btTransform m_target;
        bool m_targetChanged = false;
    };

    struct ColliderRecord
    {
        std::uint32_t Generation = 0;
        bool Alive = false;
        std::uint32_t Body = 0;
        btTransform Local = btTransform::getIdentity();
        bool AtBodyOrigin = true;
        bool Trigger = false;
        bool Enabled = true;
        void* UserData = nullptr;
        std::unique_ptr<btCollisionShape> Shape;
        // Triangle data stays alive as long as the mesh shape that points into it.
        std::vector<float> MeshVertices;
        std::vector<int> MeshIndices;
        std::unique_ptr<btTriangleIndexVertexArray> MeshArray;
        // Own collision object of a trigger or a static collider.
        std::unique_ptr<btCollisionObject> Object;
        bool ObjectInWorld = false;
        // While in the world: the object's leaf in the static tree (a static body's), or the
        // filter group it was counted under in `MovingLayers` (a trigger on a moving body's).
        btDbvtNode* StaticLeaf = nullptr;
        int CountedGroup = 0;
        // Trigger only: solid colliders inside after the last step, sorted.
        std::vector<ColliderId> Inside;
    };

    /// Ends a body's rigid body or motion state made in its slot's cell of a `BodyCells`; the cell
    /// stays for the slot.
    struct DestroyInCell
    {
        template <class T>
        void operator()(T* object) const
        {
            object->~T();
        }
    };
    using RigidPtr = std::unique_ptr<btRigidBody, DestroyInCell>;
    using MotionPtr = std::unique_ptr<BodyMotionState, DestroyInCell>;

    /// Room for the moving bodies' rigid bodies and motion states, one cell per body slot in blocks
    /// of 64: bodies made one after another lie one after another in memory, each beside its motion
    /// state, in the order Bullet's passes over its bodies walk them, instead of wherever the heap
    /// had room among the scene's other objects.
    class BodyCells
    {
    public:
        struct Cell
        {
            alignas(btRigidBody) unsigned char Rigid[sizeof(btRigidBody)];
            alignas(BodyMotionState) unsigned char Motion[sizeof(BodyMotionState)];
        };

        /// The cell of `slot`, made with its block if need be.
        Cell& At(std::uint32_t slot);
        /// Makes the blocks for slots below `slots`.
        void Reserve(std::size_t slots);

    private:
        static constexpr std::size_t c_BlockCells = 64;
        std::vector<std::unique_ptr<Cell[]>> m_blocks;
    };

    struct BodyRecord
    {
        std::uint32_t Generation = 0;
        bool Alive = false;
        bool Enabled = true;
        BodyType Type = BodyType::Static;
        int Layer = 0;
        void* UserData = nullptr;
        // Up front with the fields above: what every step reads of each moved body.
        MotionPtr Motion;
        RigidPtr Rigid;
        std::unique_ptr<btCompoundShape> Compound;
        float Mass = 1.0f;
        bool UseGravity = true;
        float Friction = 0.5f;
        float Restitution = 0.0f;
        bool Ccd = false;
        float CcdMotionThreshold = 0.0f;
        float CcdSweptSphereRadius = 0.0f;
        // Pose of a static body; dynamic and kinematic ones keep theirs in the rigid body.
        btTransform StaticTransform = btTransform::getIdentity();
        bool RigidInWorld = false;
        // The filter group the rigid body entered the world with, counted in `MovingLayers`.
        int CountedGroup = 0;
        // Every collider, in creation order.
        std::vector<std::uint32_t> Colliders;
        // Solid colliders in the rigid body's shape, in compound child order.
        std::vector<std::uint32_t> ShapeChildren;
        std::vector<std::uint32_t> Joints;
    };

    /// One hit offered by Bullet to a ray query, before it becomes a `PhysicsHit`.
    struct RayCandidate
    {
        const btCollisionObject* Object = nullptr;
        int Child = -1;
        btScalar Fraction = 1.0f;
        btVector3 Normal{0.0f, 0.0f, 0.0f};
    };

    enum class JointType
    {
        ConeTwist,
        Hinge,
    };

    struct JointRecord
    {
        std::uint32_t Generation = 0;
        bool Alive = false;
        JointType Type = JointType::ConeTwist;
        std::uint32_t BodyA = 0;
        std::uint32_t BodyB = 0;
        bool DisableCollision = true;
        std::unique_ptr<btTypedConstraint> Constraint;
        bool InWorld = false;
    };

    class PhysicsWorld::Impl
    {
    public:
        explicit Impl(const PhysicsLayers& layers);
        ~Impl();

        // ---- Lookup: every public call goes through these; stale ids log and give null ----
        BodyRecord* FindBody(BodyId id, const char* operation);
        const BodyRecord* FindBody(BodyId id, const char* operation) const;
        ColliderRecord* FindCollider(ColliderId id, const char* operation);
        const ColliderRecord* FindCollider(ColliderId id, const char* operation) const;
        JointRecord* FindJoint(JointId id, const char* operation);
        const JointRecord* FindJoint(JointId id, const char* operation) const;

        BodyId BodyIdOf(std::uint32_t slot) const { return BodyId{slot, Bodies[slot].Generation}; }
        ColliderId ColliderIdOf(std::uint32_t slot) const { return ColliderId{slot, Colliders[slot].Generation}; }

        // ---- Bodies ----
        btTransform BodyTransform(const BodyRecord& body) const;
        void ApplyType(BodyRecord& body);
        void ApplyCcd(BodyRecord& body);
        void RebuildRigidShape(std::uint32_t bodySlot);
        void AddBodyToWorld(std::uint32_t bodySlot);
        void RemoveBodyFromWorld(std::uint32_t bodySlot);
        // Every rigid body enters and leaves Bullet's world through these two.
        void AddRigid(BodyRecord& body, int group, int mask);
        void RemoveRigid(BodyRecord& body);
        void CountMoving(int group, int change);
        int FilterGroup(const BodyRecord& body) const;
        int FilterMask(const BodyRecord& body) const;

        // ---- Colliders ----
        bool ShouldHaveOwnObject(const BodyRecord& body, const ColliderRecord& collider) const;
        void SyncOwnObject(const BodyRecord& body, ColliderRecord& collider);
        void SyncOwnObjects(const BodyRecord& body);
        void AddOwnObject(const BodyRecord& body, ColliderRecord& collider);
        void RemoveOwnObject(ColliderRecord& collider);
        // The collider behind a query hit; `childIndex` is the compound child when there is one.
        ColliderId ResolveCollider(const btCollisionObject* object, int childIndex) const;
        void ForgetInsideTriggers(ColliderId collider);
        void DestroyColliderSlot(std::uint32_t colliderSlot);

        // ---- Joints ----
        bool JointCanBeInWorld(const JointRecord& joint) const;
        void RefreshJoint(JointRecord& joint);
        void DestroyJointSlot(std::uint32_t jointSlot);
        btRigidBody& ConstraintBody(std::uint32_t bodySlot);
        btTransform ConstraintFrame(std::uint32_t bodySlot, const PhysicsPose& frame) const;

        // ---- Queries ----
        /// Bullet's ray test, or the static tree's alone when nothing else is on the mask's layers.
        void RayTest(const btVector3& from, const btVector3& to, std::uint32_t mask,
            btCollisionWorld::RayResultCallback& callback) const;

        // ---- Step ----
        void CollectMovedBodies();
        void SettleKinematicBodies();
        void UpdateTriggers();

        // Owned in construction order; destroyed in reverse after every body, shape and joint.
        std::unique_ptr<btDefaultCollisionConfiguration> CollisionConfiguration;
        std::unique_ptr<btCollisionDispatcher> Dispatcher;
        std::unique_ptr<btBroadphaseInterface> Broadphase;
        std::unique_ptr<btSequentialImpulseConstraintSolver> Solver;
        std::unique_ptr<btDiscreteDynamicsWorld> World;
        btEmptyShape EmptyShape;
        btDbvt StaticTree;
        // Layers (as a mask) with a rigid body or a trigger of a moving body in the world, and
        // how many of them each holds.
        std::uint32_t MovingLayers = 0;
        std::array<int, 32> MovingCounts{};
        // The static tree's walk stack, kept so that warm rays allocate nothing.
        mutable btAlignedObjectArray<const btDbvtNode*> RayStack;

        PhysicsLayers Layers;
        bool QueriesHitTriggers = true;
        std::uint64_t StepCount = 0;
        int LiveBodies = 0;

        // Before the records, so that it outlives the rigid bodies made in it.
        BodyCells Cells;
        std::vector<BodyRecord> Bodies;
        std::vector<std::uint32_t> FreeBodies;
        std::vector<ColliderRecord> Colliders;
        std::vector<std::uint32_t> FreeColliders;
        std::vector<JointRecord> Joints;
        std::vector<std::uint32_t> FreeJoints;
        // Live trigger colliders, ascending, which is the order of their reports.
        std::vector<std::uint32_t> Triggers;
        // Live kinematic bodies, ascending.
        std::vector<std::uint32_t> Kinematics;

        std::vector<std::uint32_t> MovedSlots;
        // Both filled on first request after a step: most steps nobody asks for one of them.
        std::vector<BodyId> Moved;
        bool MovedReady = false;
        std::vector<MovedBody> MovedPoses;
        bool MovedPosesReady = false;
        std::vector<TriggerEvent> Events;
        std::vector<ColliderId> ScratchInside;
        // Room given to the list of what a trigger holds when it is made (see `Reserve`), and lists
        // of that room waiting for triggers to come; a trigger gone gives its list back.
        size_t InsideRoom = 0;
        std::vector<std::vector<ColliderId>> SpareInside;
        std::vector<ColliderId> ScratchColliders;
        std::vector<RayCandidate> ScratchRays;
    };
}
