/*
 * Wraps a Bullet world behind ids made of a slot and a generation. Bodies, colliders and joints
 * live in slot vectors; a public call looks its id up, then changes the record and after it
 * Bullet's object. A moving body has one btRigidBody whose shape is rebuilt from its enabled solid
 * colliders, while triggers and the colliders of static bodies get collision objects of their own.
 * Changes of type, layer or shape take a body out of the world and put it back. Step runs Bullet
 * once, settles kinematic bodies, sorts the moved slots and then updates the triggers.
 */
#include "engine/physics/PhysicsWorld.h"

#include "engine/log/Log.h"
#include "engine/physics/IslandWorld.h"
#include "engine/physics/PhysicsWorldImpl.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <string>

#include <glm/trigonometric.hpp>

namespace engine
{
    namespace
    {
        // Smallest radius or half extent, in metres, that AddCollider accepts. A box with half
        // extents 0.5, 0.5 and 0.00005 is refused because of its thinnest side.
        constexpr float c_MinShapeSize = 1.0e-4f;
        // Bullet's default margin is too thick for thin boxes; it may take at most this share of the
        // thinnest half extent.
        constexpr float c_MaxBoxMarginShare = 0.25f;

        bool IsFinite(glm::vec3 v)
        {
            return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
        }

        // Besides NaN and infinity this refuses a rotation whose squared length is 1e-12 or less,
        // that is a length of about 1e-6, since it cannot be normalized to anything meaningful. A
        // quaternion of another length passes, so unit length is not a precondition here.
        bool IsFinite(const PhysicsPose& pose)
        {
            return IsFinite(pose.Position) && std::isfinite(pose.Rotation.x) && std::isfinite(pose.Rotation.y)
                && std::isfinite(pose.Rotation.z) && std::isfinite(pose.Rotation.w)
                && glm::dot(pose.Rotation, pose.Rotation) > 1.0e-12f;
        }

        // Tells whether a shape may be used without an offset. The absolute value of w is taken
        // because q and -q are the same turn, so w = -1 counts as no rotation too. The tolerance
        // lets through turns of up to about 0.16 degrees, as the cosine of half that angle is
        // about 1 - 1e-6. The rotation must not be zero; AddCollider checks that with IsFinite
        // before it asks.
        bool IsIdentity(const PhysicsPose& pose)
        {
            constexpr float c_Tolerance = 1.0e-6f;
            return glm::dot(pose.Position, pose.Position) < c_Tolerance * c_Tolerance
                && std::abs(std::abs(glm::normalize(pose.Rotation).w) - 1.0f) < c_Tolerance;
        }

        // Bullet's heap goes through the program's operator new and delete like every other part
        // of the engine, so that whatever watches or replaces those sees Bullet's blocks too. Bullet
        // frees and takes again small blocks all the time (a broadphase node each time a body is
        // added, removed or moves between the broadphase's trees, a manifold each time two bodies
        // meet): those are kept on a free list per size, so that a warm world asks the heap for
        // nothing. Every block carries its size class in front; class 0 is a large block.
        constexpr size_t c_BlockHeader = 16;
        constexpr size_t c_BlockGrain = 16;
        constexpr size_t c_SmallClasses = 256;   // blocks up to 4 KiB are kept

        // How a kept block looks while it is free. The link lies over the header where the size
        // class stood, so BulletFree has to read the class before it links the block, and
        // BulletAllocate writes the class again on reuse.
        struct FreeBlock
        {
            FreeBlock* Next;
        };

        // Heads of the free lists, indexed by size class; index 0 stays empty because class 0 goes
        // back to the heap at once. There is no lock, so Bullet must not allocate from two threads
        // at a time. A block that has reached a list is not given back to the heap, it waits for
        // the next request of its class.
        FreeBlock* s_freeBlocks[c_SmallClasses + 1] = {};

        // Rounds a size up to whole grains of 16 bytes: 40 bytes give (40 + 15) / 16 = 3, so the
        // block has 48 usable bytes behind its header. 4096 bytes is class 256, the last small
        // one; 4097 gives 257 and is taken from the heap at its exact size with class 0 in front.
        // A request for 0 bytes is treated like a large block.
        void* BulletAllocate(size_t size)
        {
            const size_t sizeClass = (size + c_BlockGrain - 1) / c_BlockGrain;
            const bool small = sizeClass > 0 && sizeClass <= c_SmallClasses;
            std::byte* block = nullptr;
            if (small && s_freeBlocks[sizeClass])
            {
                FreeBlock* reused = s_freeBlocks[sizeClass];
                s_freeBlocks[sizeClass] = reused->Next;
                block = reinterpret_cast<std::byte*>(reused);
            }
            else
                block = static_cast<std::byte*>(::operator new(c_BlockHeader + (small ? sizeClass * c_BlockGrain : size)));
            *reinterpret_cast<size_t*>(block) = small ? sizeClass : 0;
            // The address handed out lies 16 bytes in, so it keeps the alignment, modulo 16, that
            // operator new gave the block. BulletFree steps back by the same amount.
            return block + c_BlockHeader;
        }

        void BulletFree(void* memory)
        {
            if (!memory)
                return;
            std::byte* block = static_cast<std::byte*>(memory) - c_BlockHeader;
            const size_t sizeClass = *reinterpret_cast<const size_t*>(block);
            if (sizeClass == 0)
            {
                ::operator delete(block);
                return;
            }
            auto* freed = reinterpret_cast<FreeBlock*>(block);
            freed->Next = s_freeBlocks[sizeClass];
            s_freeBlocks[sizeClass] = freed;
        }

        // The static local makes the lambda run once however often this is called. The constructor
        // of Impl calls it as well, which covers a world built during static initialisation,
        // before the flag below has been set.
        void RouteBulletHeap()
        {
            static const bool s_routed = [] {
                btAlignedAllocSetCustom(BulletAllocate, BulletFree);
                return true;
            }();
            (void)s_routed;
        }

        // Routed as the program loads, before any Bullet object exists: a block Bullet took from
        // its default heap must never come back through the free lists.
        const bool s_bulletHeapRouted = (RouteBulletHeap(), true);

        void Warn(const char* operation, const std::string& what)
        {
            Log::Warning(std::string("[Physics] ") + operation + ": " + what);
        }

        // Hands out the slot freed last, and grows the vector when none is free. Growing may move
        // the records, so pointers and references into that vector must be fetched again after a
        // call. A reused record still has the generation that its destroy step left there, and
        // callers must not reset it.
        template <typename Record>
        std::uint32_t TakeSlot(std::vector<Record>& records, std::vector<std::uint32_t>& freeSlots)
        {
            if (!freeSlots.empty())
            {
                const std::uint32_t slot = freeSlots.back();
                freeSlots.pop_back();
                return slot;
            }
            records.emplace_back();
            return static_cast<std::uint32_t>(records.size() - 1);
        }

        // An id counts only while its slot is in range, alive and of the same generation. If a
        // body had slot 3 and generation 1, destroying it raises the slot's generation to 2; the
        // old id then finds nothing, even once another body lives in slot 3. The pointer is good
        // until the vector next grows.
        template <typename Record, typename Id>
        Record* FindRecord(std::vector<Record>& records, Id id)
        {
            if (id.Index >= records.size())
                return nullptr;
            Record& record = records[id.Index];
            return (record.Alive && record.Generation == id.Generation) ? &record : nullptr;
        }

        // A static object's leaf bounds: its shape's, widened as Bullet widens the broadphase's.
        btDbvtVolume StaticBounds(const btCollisionObject& object)
        {
            btVector3 low;
            btVector3 high;
            object.getCollisionShape()->getAabb(object.getWorldTransform(), low, high);
            const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
            return btDbvtVolume::FromMM(low - margin, high + margin);
        }

        void LogStale(const char* operation, const char* kind)
        {
            Warn(operation, std::string("unknown or destroyed ") + kind);
        }
    }

    // ---- Impl: construction and lookup ---------------------------------------------------------

    PhysicsWorld::Impl::Impl(const PhysicsLayers& layers)
        : Layers(layers)
    {
        RouteBulletHeap();
        // The world comes last because it is given plain pointers to the other four, which have to
        // live as long as it does.
        CollisionConfiguration = std::make_unique<btDefaultCollisionConfiguration>();
        Dispatcher = std::make_unique<ReservingDispatcher>(CollisionConfiguration.get());
        Broadphase = std::make_unique<btDbvtBroadphase>();
        Solver = std::make_unique<ReservingSolver>();
        World = std::make_unique<IslandWorld>(
            Dispatcher.get(), Broadphase.get(), Solver.get(), CollisionConfiguration.get());
        World->setGravity(ToBullet(c_DefaultGravity));
        // Sleeping bodies and static colliders keep their bounds; only awake ones are refreshed.
        World->setForceUpdateAllAabbs(false);
    }

    // Unhooks from the outside in: joints first, since a constraint refers to its two bodies, then
    // the colliders' own objects, then the rigid bodies. Collider and body records are not reset
    // here; the destructors of the members free them once nothing of theirs is left in Bullet's
    // world.
    PhysicsWorld::Impl::~Impl()
    {
        for (std::uint32_t slot = 0; slot < Joints.size(); ++slot)
            if (Joints[slot].Alive)
                DestroyJointSlot(slot);
        for (std::uint32_t slot = 0; slot < Colliders.size(); ++slot)
            if (Colliders[slot].Alive)
                RemoveOwnObject(Colliders[slot]);
        for (std::uint32_t slot = 0; slot < Bodies.size(); ++slot)
            if (Bodies[slot].Alive)
                RemoveBodyFromWorld(slot);
    }

    // A null operation name makes the lookup silent, as IsAlive needs; otherwise a stale id is
    // logged under the name of the public call. The pointer must not be kept across CreateBody or
    // Reserve, which may move the records.
    BodyRecord* PhysicsWorld::Impl::FindBody(BodyId id, const char* operation)
    {
        BodyRecord* record = FindRecord(Bodies, id);
        if (!record && operation)
            LogStale(operation, "body");
        return record;
    }

    const BodyRecord* PhysicsWorld::Impl::FindBody(BodyId id, const char* operation) const
    {
        return const_cast<Impl*>(this)->FindBody(id, operation);
    }

    ColliderRecord* PhysicsWorld::Impl::FindCollider(ColliderId id, const char* operation)
    {
        ColliderRecord* record = FindRecord(Colliders, id);
        if (!record && operation)
            LogStale(operation, "collider");
        return record;
    }

    const ColliderRecord* PhysicsWorld::Impl::FindCollider(ColliderId id, const char* operation) const
    {
        return const_cast<Impl*>(this)->FindCollider(id, operation);
    }

    JointRecord* PhysicsWorld::Impl::FindJoint(JointId id, const char* operation)
    {
        JointRecord* record = FindRecord(Joints, id);
        if (!record && operation)
            LogStale(operation, "joint");
        return record;
    }

    const JointRecord* PhysicsWorld::Impl::FindJoint(JointId id, const char* operation) const
    {
        return const_cast<Impl*>(this)->FindJoint(id, operation);
    }

    // ---- Body cells ----------------------------------------------------------------------------

    BodyCells::Cell& BodyCells::At(std::uint32_t slot)
    {
        // Makes room first, so a slot that was never used before can be asked for. The quotient
        // picks the block and the remainder the cell inside it.
        Reserve(static_cast<std::size_t>(slot) + 1);
        return m_blocks[slot / c_BlockCells][slot % c_BlockCells];
    }

    // Grows by whole blocks and leaves existing cells where they are; only the list of block
    // pointers may be reallocated. Bullet holds raw pointers to the rigid bodies and motion states
    // built in the cells, so they must stay put while the vector of body records grows and moves.
    void BodyCells::Reserve(std::size_t slots)
    {
        while (m_blocks.size() * c_BlockCells < slots)
            m_blocks.push_back(std::unique_ptr<Cell[]>(new Cell[c_BlockCells]));
    }

    // ---- Impl: bodies --------------------------------------------------------------------------

    btTransform PhysicsWorld::Impl::BodyTransform(const BodyRecord& body) const
    {
        // A static body has no btRigidBody, so its pose lives in the record. For a moving body
        // Bullet's transform is the one that counts; StaticTransform then just holds the pose it
        // was created with.
        return body.Rigid ? body.Rigid->getWorldTransform() : body.StaticTransform;
    }

    // Bullet takes filters as int, so a mask with bit 31 set comes out negative. What matters is
    // the bit pattern, and CountMoving casts it back to unsigned before it tests single bits.
    int PhysicsWorld::Impl::FilterGroup(const BodyRecord& body) const
    {
        return static_cast<int>(LayerMask::FromLayer(body.Layer).Value);
    }

    int PhysicsWorld::Impl::FilterMask(const BodyRecord& body) const
    {
        return static_cast<int>(Layers.CollisionMask(body.Layer));
    }

    // Brings flags, mass, inertia, sleep state and gravity of the rigid body in line with its
    // record. It needs a rigid body and the final shape, because the inertia is taken from that
    // shape. So it runs after a change of type, mass or shape, and once more after each entry into
    // the world. As a side effect it wakes the body and restarts its sleep timer.
    void PhysicsWorld::Impl::ApplyType(BodyRecord& body)
    {
        btRigidBody& rigid = *body.Rigid;
        int flags = rigid.getCollisionFlags()
            & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
        if (body.Type == BodyType::Kinematic)
        {
            // Zero inverse mass keeps the solver from sharing contact impulses with the kinematic
            // body; Bullet marks it static as well, which is how it expects kinematic bodies.
            rigid.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
            rigid.setMassProps(0.0f, btVector3(0.0f, 0.0f, 0.0f));
        }
        else
        {
            rigid.setCollisionFlags(flags);
            btVector3 inertia(0.0f, 0.0f, 0.0f);
            if (body.ShapeChildren.empty())
            {
                // A shapeless body turns like a solid ball of half a metre.
                const float i = 0.4f * body.Mass * 0.25f;
                // This is 2/5 m r squared with r = 0.5, so a mass of 10 gives 0.4 * 10 * 0.25 = 1
                // about each axis. It must not be zero: Bullet takes a zero component for an axis
                // the body cannot turn about.
                inertia.setValue(i, i, i);
            }
            else
                rigid.getCollisionShape()->calculateLocalInertia(body.Mass, inertia);
            rigid.setMassProps(body.Mass, inertia);
            // setMassProps stores the inertia in the body's own axes; this call works out the
            // world tensor for the present rotation from it.
            rigid.updateInertiaTensor();
        }
        // A kinematic body may sleep too once it stands still: an awake one keeps everything it
        // touches awake. Moving it wakes it again.
        rigid.forceActivationState(ACTIVE_TAG);
        rigid.setDeactivationTime(0.0f);

        // The flag stops Bullet from giving the body the world's gravity by itself, be it on entry
        // or when the world's gravity changes. It does not touch the value the body has now, which
        // the call to setGravity below sets.
        if (body.UseGravity)
            rigid.setFlags(rigid.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        else
            rigid.setFlags(rigid.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        // Bullet turns this acceleration into a force using the body's mass, so it has to come
        // after setMassProps.
        rigid.setGravity(body.UseGravity && body.Type == BodyType::Dynamic ? World->getGravity()
                                                                           : btVector3(0.0f, 0.0f, 0.0f));
    }

    // Decides when Bullet sweeps a body along its path instead of looking just at where it ends
    // up. A threshold of 0 turns the sweep off, as is done for a body without solid shapes.
    void PhysicsWorld::Impl::ApplyCcd(BodyRecord& body)
    {
        if (!body.Rigid)
            return;
        if (!body.Ccd || body.ShapeChildren.empty())
        {
            body.Rigid->setCcdMotionThreshold(0.0f);
            body.Rigid->setCcdSweptSphereRadius(0.0f);
            return;
        }
        btVector3 center;
        btScalar radius = 0.0f;
        body.Rigid->getCollisionShape()->getBoundingSphere(center, radius);
        // A setting of 0 or below means that the value is derived from the bounding sphere. With a
        // radius of 0.1 m the body is swept once it moves more than 0.05 m in a step, using a
        // sphere of 0.08 m.
        body.Rigid->setCcdMotionThreshold(body.CcdMotionThreshold > 0.0f ? body.CcdMotionThreshold : 0.5f * radius);
        body.Rigid->setCcdSweptSphereRadius(
            body.CcdSweptSphereRadius > 0.0f ? body.CcdSweptSphereRadius : 0.8f * radius);
    }

    // Gives the rigid body one Bullet shape made of its enabled solid colliders: the empty shape
    // for none, the collider's own shape for a single one at the body's origin, a compound for the
    // rest. The body is out of the world during the swap, since its broadphase entry and contacts
    // belong to the old shape. Static bodies have no rigid body and return at once.
    void PhysicsWorld::Impl::RebuildRigidShape(std::uint32_t bodySlot)
    {
        BodyRecord& body = Bodies[bodySlot];
        if (!body.Rigid)
            return;
        const bool wasInWorld = body.RigidInWorld;
        if (wasInWorld)
            RemoveRigid(body);

        // The order of this list is the order in which children enter the compound, so Bullet's
        // child index n means ShapeChildren[n]. ResolveCollider relies on that.
        body.ShapeChildren.clear();
        for (std::uint32_t colliderSlot : body.Colliders)
        {
            const ColliderRecord& collider = Colliders[colliderSlot];
            if (!collider.Trigger && collider.Enabled)
                body.ShapeChildren.push_back(colliderSlot);
        }

        std::unique_ptr<btCompoundShape> compound;
        if (body.ShapeChildren.empty())
        {
            body.Rigid->setCollisionShape(&EmptyShape);
            body.Rigid->setUserIndex(-1);
        }
        else if (body.ShapeChildren.size() == 1 && Colliders[body.ShapeChildren[0]].AtBodyOrigin)
        {
            // The common case (ragdoll parts, projectiles) uses the shape as it is: no compound.
            body.Rigid->setCollisionShape(Colliders[body.ShapeChildren[0]].Shape.get());
            // Here the user index names the one collider directly. The value -1 in the other two
            // cases sends ResolveCollider through ShapeChildren.
            body.Rigid->setUserIndex(static_cast<int>(body.ShapeChildren[0]));
        }
        else
        {
            // With more than four children the compound keeps a bounds tree of its own; with up to
            // four it does without and goes through them one by one.
            compound = std::make_unique<btCompoundShape>(
                body.ShapeChildren.size() > 4, static_cast<int>(body.ShapeChildren.size()));
            for (std::uint32_t colliderSlot : body.ShapeChildren)
                compound->addChildShape(Colliders[colliderSlot].Local, Colliders[colliderSlot].Shape.get());
            body.Rigid->setCollisionShape(compound.get());
            body.Rigid->setUserIndex(-1);
        }
        // The old compound goes only once the body no longer points at it.
        body.Compound = std::move(compound);

        // This first pass sets the new inertia and the type flags that Bullet sorts by when the
        // body enters. The pass after AddRigid is needed because entry puts a body marked as
        // static, which includes kinematic ones, to sleep.
        ApplyType(body);
        ApplyCcd(body);
        if (wasInWorld)
        {
            AddRigid(body, body.ShapeChildren.empty() ? 0 : FilterGroup(body),
                body.ShapeChildren.empty() ? 0 : FilterMask(body));
            ApplyType(body);
        }
    }

    // Enters what belongs to the body: its rigid body, the own objects of its colliders, and each
    // joint whose other body is enabled too. Parts that are in already are passed over. Enabled
    // must be set before the call, because AddOwnObject and RefreshJoint read it and would
    // otherwise leave their parts out.
    void PhysicsWorld::Impl::AddBodyToWorld(std::uint32_t bodySlot)
    {
        BodyRecord& body = Bodies[bodySlot];
        if (body.Rigid && !body.RigidInWorld)
        {
            // A body without solid shapes stays out of every pair and query.
            const bool solid = !body.ShapeChildren.empty();
            AddRigid(body, solid ? FilterGroup(body) : 0, solid ? FilterMask(body) : 0);
            // Adding resets the activation state of bodies Bullet takes for static.
            ApplyType(body);
        }
        for (std::uint32_t colliderSlot : body.Colliders)
            AddOwnObject(body, Colliders[colliderSlot]);
        for (std::uint32_t jointSlot : body.Joints)
            RefreshJoint(Joints[jointSlot]);
    }

    // Joints leave first so that no constraint in the world refers to a body outside it. The
    // records and their lists stay as they are, so AddBodyToWorld can bring the same parts back.
    // The Inside lists of triggers are not touched either; SetBodyEnabled clears those itself.
    void PhysicsWorld::Impl::RemoveBodyFromWorld(std::uint32_t bodySlot)
    {
        BodyRecord& body = Bodies[bodySlot];
        for (std::uint32_t jointSlot : body.Joints)
        {
            JointRecord& joint = Joints[jointSlot];
            if (joint.InWorld)
            {
                World->removeConstraint(joint.Constraint.get());
                joint.InWorld = false;
            }
        }
        for (std::uint32_t colliderSlot : body.Colliders)
            RemoveOwnObject(Colliders[colliderSlot]);
        if (body.Rigid && body.RigidInWorld)
            RemoveRigid(body);
    }

    void PhysicsWorld::Impl::AddRigid(BodyRecord& body, int group, int mask)
    {
        World->addRigidBody(body.Rigid.get(), group, mask);
        body.RigidInWorld = true;
        // The group is remembered because the record's layer may have changed by the time the body
        // leaves: SetLayer writes the new layer before it removes the body. Counting down by the
        // current layer would then hit the wrong count.
        body.CountedGroup = group;
        CountMoving(group, 1);
    }

    void PhysicsWorld::Impl::RemoveRigid(BodyRecord& body)
    {
        World->removeRigidBody(body.Rigid.get());
        body.RigidInWorld = false;
        CountMoving(body.CountedGroup, -1);
        body.CountedGroup = 0;
    }

    // Counts the moving bodies and their triggers in the world per layer, and keeps a bit in
    // MovingLayers for each layer that has some. Two entries with bit 3 set make that count 2;
    // after one leaves it is 1 and the bit stays, and when the second leaves the bit is cleared. A
    // group of 0, as for a body without solid shapes, changes nothing.
    void PhysicsWorld::Impl::CountMoving(int group, int change)
    {
        const auto bits = static_cast<std::uint32_t>(group);
        for (int layer = 0; layer < PhysicsLayers::c_LayerCount; ++layer)
        {
            if ((bits & (std::uint32_t{1} << layer)) == 0)
                continue;
            int& count = MovingCounts[static_cast<std::size_t>(layer)];
            count += change;
            if (count > 0)
                MovingLayers |= std::uint32_t{1} << layer;
            else
                MovingLayers &= ~(std::uint32_t{1} << layer);
        }
    }

    // ---- Impl: colliders -----------------------------------------------------------------------

    bool PhysicsWorld::Impl::ShouldHaveOwnObject(const BodyRecord& body, const ColliderRecord& collider) const
    {
        // A trigger has to stay out of the rigid body's shape, and a static body has no rigid body
        // to carry its colliders. A solid collider on a moving body is part of that body's shape
        // instead.
        return collider.Trigger || body.Type == BodyType::Static;
    }

    // Carries the collider's object to where its body now stands. Outside the world the transform
    // is enough. Inside it, the broadphase bounds and the leaf in StaticTree must be refreshed by
    // hand, because the object is asleep and Bullet does not refresh sleeping ones here.
    void PhysicsWorld::Impl::SyncOwnObject(const BodyRecord& body, ColliderRecord& collider)
    {
        if (!collider.Object)
            return;
        collider.Object->setWorldTransform(BodyTransform(body) * collider.Local);
        if (!collider.ObjectInWorld)
            return;
        World->updateSingleAabb(collider.Object.get());
        if (collider.StaticLeaf)
        {
            btDbvtVolume bounds = StaticBounds(*collider.Object);
            StaticTree.update(collider.StaticLeaf, bounds);
        }
    }

    void PhysicsWorld::Impl::SyncOwnObjects(const BodyRecord& body)
    {
        for (std::uint32_t colliderSlot : body.Colliders)
            SyncOwnObject(body, Colliders[colliderSlot]);
    }

    // Enters the object only if there is one, it is not in yet, and both collider and body are
    // enabled; in any other case nothing happens. The transform is worked out afresh, as the body
    // may have moved while the object was out.
    void PhysicsWorld::Impl::AddOwnObject(const BodyRecord& body, ColliderRecord& collider)
    {
        if (!collider.Object || collider.ObjectInWorld || !collider.Enabled || !body.Enabled)
            return;
        collider.Object->setWorldTransform(BodyTransform(body) * collider.Local);
        // Triggers pair with nothing in the broadphase: their overlaps are tested after each step.
        World->addCollisionObject(
            collider.Object.get(), FilterGroup(body), collider.Trigger ? 0 : FilterMask(body));
        // Static and trigger objects never move by themselves: asleep, Bullet skips their bounds
        // and their pairs with sleeping bodies.
        collider.Object->forceActivationState(ISLAND_SLEEPING);
        collider.ObjectInWorld = true;
        // Objects of static bodies, triggers among them, go into StaticTree. What is left are the
        // triggers of moving bodies, and those are counted per layer, so an object is never in
        // both.
        if (body.Type == BodyType::Static)
            collider.StaticLeaf = StaticTree.insert(StaticBounds(*collider.Object), collider.Object.get());
        else
        {
            collider.CountedGroup = FilterGroup(body);
            CountMoving(collider.CountedGroup, 1);
        }
    }

    // Does nothing if the object is missing or already out, so a destroy path may reach it twice,
    // as DestroyBody does. The object itself stays in the record, ready for AddOwnObject.
    void PhysicsWorld::Impl::RemoveOwnObject(ColliderRecord& collider)
    {
        if (collider.Object && collider.ObjectInWorld)
        {
            World->removeCollisionObject(collider.Object.get());
            collider.ObjectInWorld = false;
            if (collider.StaticLeaf)
                StaticTree.remove(collider.StaticLeaf);
            collider.StaticLeaf = nullptr;
            CountMoving(collider.CountedGroup, -1);
            collider.CountedGroup = 0;
        }
    }

    // Turns what Bullet hit into a collider id. A user index of 0 or more is a collider slot: an
    // own object, or a body that uses one collider's shape as it is. With -1 the second user index
    // gives the body's slot and the child index picks from ShapeChildren. A child index outside
    // the list, such as -1, falls back to the first child, and a body without solid shapes gives
    // an empty id.
    ColliderId PhysicsWorld::Impl::ResolveCollider(const btCollisionObject* object, int childIndex) const
    {
        const int colliderSlot = object->getUserIndex();
        if (colliderSlot >= 0)
            return ColliderIdOf(static_cast<std::uint32_t>(colliderSlot));
        const BodyRecord& body = Bodies[static_cast<std::uint32_t>(object->getUserIndex2())];
        if (childIndex >= 0 && static_cast<std::size_t>(childIndex) < body.ShapeChildren.size())
            return ColliderIdOf(body.ShapeChildren[static_cast<std::size_t>(childIndex)]);
        return body.ShapeChildren.empty() ? ColliderId{} : ColliderIdOf(body.ShapeChildren.front());
    }

    // Strikes a solid collider from the Inside list of each trigger. The lists must be sorted by
    // id for the search by halves, and erasing keeps them so. No exit event is made here.
    void PhysicsWorld::Impl::ForgetInsideTriggers(ColliderId collider)
    {
        for (std::uint32_t triggerSlot : Triggers)
        {
            std::vector<ColliderId>& inside = Colliders[triggerSlot].Inside;
            const auto found = std::lower_bound(inside.begin(), inside.end(), collider);
            if (found != inside.end() && *found == collider)
                inside.erase(found);
        }
    }

    // The order protects Bullet from a freed shape: the own object leaves the world, the triggers'
    // and the body's lists let go of the slot, the rigid body gets a shape without this collider,
    // and only then is the record reset, which frees the shape.
    void PhysicsWorld::Impl::DestroyColliderSlot(std::uint32_t colliderSlot)
    {
        ColliderRecord& collider = Colliders[colliderSlot];
        const ColliderId id = ColliderIdOf(colliderSlot);
        RemoveOwnObject(collider);
        if (collider.Trigger)
            Triggers.erase(std::find(Triggers.begin(), Triggers.end(), colliderSlot));
        else
            ForgetInsideTriggers(id);

        BodyRecord& body = Bodies[collider.Body];
        body.Colliders.erase(std::find(body.Colliders.begin(), body.Colliders.end(), colliderSlot));
        // Looked up before the rebuild, which refills ShapeChildren. A disabled collider or a
        // trigger is not in the list and costs no rebuild.
        const bool inShape = std::find(body.ShapeChildren.begin(), body.ShapeChildren.end(), colliderSlot)
            != body.ShapeChildren.end();
        collider.Alive = false;
        if (inShape)
            RebuildRigidShape(collider.Body);

        const std::uint32_t generation = collider.Generation + 1;
        // A trigger's list waits for the next trigger; any other's stays with the slot.
        if (collider.Trigger && collider.Inside.capacity() >= InsideRoom && InsideRoom > 0 &&
            SpareInside.size() < SpareInside.capacity())
        {
            // The condition above makes sure that SpareInside has room left, so this push does not
            // allocate, and that the list is big enough for the next trigger to use without
            // growing.
            collider.Inside.clear();
            SpareInside.push_back(std::move(collider.Inside));
        }
        // The list is moved out around the reset and back in empty. Its storage thus survives,
        // while the other fields return to their defaults and the raised generation makes old ids
        // fail.
        std::vector<ColliderId> inside = std::move(collider.Inside);
        collider = ColliderRecord{};
        collider.Generation = generation;
        inside.clear();
        collider.Inside = std::move(inside);
        FreeColliders.push_back(colliderSlot);
    }

    // ---- Impl: joints --------------------------------------------------------------------------

    btRigidBody& PhysicsWorld::Impl::ConstraintBody(std::uint32_t bodySlot)
    {
        BodyRecord& body = Bodies[bodySlot];
        // Bullet ties a joint to the unmoving world through one shared fixed body. Each static
        // body is represented by that same one, which is why ConstraintFrame has to carry the
        // body's own position.
        return body.Rigid ? *body.Rigid : btTypedConstraint::getFixedBody();
    }

    // For an unturned static body at (5, 0, 0), a frame at (1, 0, 0) becomes (6, 0, 0). A frame on
    // a moving body stays relative to that body.
    btTransform PhysicsWorld::Impl::ConstraintFrame(std::uint32_t bodySlot, const PhysicsPose& frame) const
    {
        const BodyRecord& body = Bodies[bodySlot];
        // The fixed body stands at the origin, so a static body's frame goes into world space.
        return body.Rigid ? ToBullet(frame) : body.StaticTransform * ToBullet(frame);
    }

    bool PhysicsWorld::Impl::JointCanBeInWorld(const JointRecord& joint) const
    {
        return Bodies[joint.BodyA].Enabled && Bodies[joint.BodyB].Enabled;
    }

    // Makes the constraint's presence match the state of its two bodies. If both ends are disabled
    // and get enabled one after the other, the first call still leaves the joint out and the
    // second enters it. DisableCollision is handed to Bullet at each entry, so linked bodies keep
    // ignoring each other after a return.
    void PhysicsWorld::Impl::RefreshJoint(JointRecord& joint)
    {
        const bool wanted = JointCanBeInWorld(joint);
        if (wanted && !joint.InWorld)
            World->addConstraint(joint.Constraint.get(), joint.DisableCollision);
        else if (!wanted && joint.InWorld)
            World->removeConstraint(joint.Constraint.get());
        joint.InWorld = wanted;
    }

    // Takes the constraint out of the world before the reset of the record destroys it. The slot
    // is erased from the Joints lists of both bodies, so a loop over such a list must expect it to
    // shrink; DestroyBody therefore takes joints from the back until none is left.
    void PhysicsWorld::Impl::DestroyJointSlot(std::uint32_t jointSlot)
    {
        JointRecord& joint = Joints[jointSlot];
        if (joint.InWorld)
            World->removeConstraint(joint.Constraint.get());
        for (std::uint32_t bodySlot : {joint.BodyA, joint.BodyB})
        {
            std::vector<std::uint32_t>& list = Bodies[bodySlot].Joints;
            const auto found = std::find(list.begin(), list.end(), jointSlot);
            if (found != list.end())
                list.erase(found);
        }
        const std::uint32_t generation = joint.Generation + 1;
        joint = JointRecord{};
        joint.Generation = generation;
        FreeJoints.push_back(jointSlot);
    }

    // ---- Impl: after a step --------------------------------------------------------------------

    void PhysicsWorld::Impl::SettleKinematicBodies()
    {
        // Bullet never lets a kinematic body sleep, and an awake one keeps awake everything it
        // touches. One whose target stayed put through a step has stopped: it sleeps until moved,
        // unless a joint ties it to a dynamic body (Bullet solves such a joint wrongly while the
        // kinematic end sleeps).
        for (std::uint32_t slot : Kinematics)
        {
            BodyRecord& body = Bodies[slot];
            if (body.Motion->TakeTargetChanged() || !body.RigidInWorld)
                continue;
            // One dynamic partner is enough to keep the body awake; kinematic and static partners
            // do not count. The comparison with slot picks the end of the joint that is not this
            // body.
            const bool tiedToDynamic = std::any_of(body.Joints.begin(), body.Joints.end(), [&](std::uint32_t j) {
                const JointRecord& joint = Joints[j];
                return Bodies[joint.BodyA == slot ? joint.BodyB : joint.BodyA].Type == BodyType::Dynamic;
            });
            if (!tiedToDynamic)
                body.Rigid->setActivationState(ISLAND_SLEEPING);
        }
    }

    // Puts the slots in ascending order, so 7, 2, 5 becomes 2, 5, 7 and readers do not depend on
    // Bullet's order. The lists of ids and poses are not built here: dropping the two flags makes
    // MovedBodies and MovedPoses fill theirs when first asked.
    void PhysicsWorld::Impl::CollectMovedBodies()
    {
        // Bullet reports the bodies in the order of its own list, which mostly stays sorted.
        if (!std::is_sorted(MovedSlots.begin(), MovedSlots.end()))
            std::sort(MovedSlots.begin(), MovedSlots.end());
        MovedReady = false;
        MovedPosesReady = false;
    }

    // ---- PhysicsWorld: world -------------------------------------------------------------------

    PhysicsWorld::PhysicsWorld(const PhysicsLayers& layers)
        : m_impl(std::make_unique<Impl>(layers))
    {
    }

    PhysicsWorld::~PhysicsWorld() = default;

    void PhysicsWorld::Step(float dt)
    {
        // The comparison is negated so that NaN is refused as well: NaN > 0 is false, which makes
        // the condition true. Infinity passes it and is caught by the second test.
        if (!(dt > 0.0f) || !std::isfinite(dt))
        {
            Warn("Step", "time step must be above 0, got " + std::to_string(dt));
            return;
        }
        Impl& impl = *m_impl;
        // The motion states were given a pointer to this list, so it has to be emptied before
        // Bullet runs, not after.
        impl.MovedSlots.clear();
        // No sub-steps and no interpolation: the caller's fixed step is Bullet's step.
        impl.World->stepSimulation(dt, 0, dt);
        ++impl.StepCount;
        impl.SettleKinematicBodies();
        impl.CollectMovedBodies();
        impl.UpdateTriggers();
    }

    std::uint64_t PhysicsWorld::StepCount() const
    {
        return m_impl->StepCount;
    }

    void PhysicsWorld::SetGravity(glm::vec3 gravity)
    {
        if (!IsFinite(gravity))
        {
            Warn("SetGravity", "gravity must be finite");
            return;
        }
        // Bullet hands the new gravity to every body that follows the world's.
        m_impl->World->setGravity(ToBullet(gravity));
    }

    glm::vec3 PhysicsWorld::GetGravity() const
    {
        return ToGlm(m_impl->World->getGravity());
    }

    void PhysicsWorld::SetLayers(const PhysicsLayers& layers)
    {
        Impl& impl = *m_impl;
        impl.Layers = layers;
        // Filters are fixed when an object enters the broadphase, so everything enters again.
        for (std::uint32_t slot = 0; slot < impl.Bodies.size(); ++slot)
        {
            // Disabled bodies are skipped because they are not in the world. They pick up the new
            // filters when SetBodyEnabled enters them again.
            if (!impl.Bodies[slot].Alive || !impl.Bodies[slot].Enabled)
                continue;
            impl.RemoveBodyFromWorld(slot);
            impl.AddBodyToWorld(slot);
        }
    }

    const PhysicsLayers& PhysicsWorld::GetLayers() const
    {
        return m_impl->Layers;
    }

    // Makes room ahead of play for the given number of further bodies. It counts what lives now,
    // sizes Bullet's pools, the trigger lists and the records from that, and at the end creates
    // and destroys as many bodies to stock the block free lists. A negative number counts as 0.
    // Call it outside a step, and hold no record references across it.
    void PhysicsWorld::Reserve(int moreBodies)
    {
        Impl& impl = *m_impl;
        moreBodies = std::max(moreBodies, 0);
        int moving = moreBodies;
        for (const BodyRecord& body : impl.Bodies)
            moving += body.Alive && body.Type != BodyType::Static ? 1 : 0;
        int joints = 0;
        for (const JointRecord& joint : impl.Joints)
            joints += joint.Alive ? 1 : 0;
        int solids = moreBodies;
        for (const ColliderRecord& collider : impl.Colliders)
            solids += collider.Alive && !collider.Trigger ? 1 : 0;
        const int objects = impl.World->getNumCollisionObjects() + moreBodies;
        // A moving body rests on or touches a few others (a ragdoll part its neighbours, the
        // ground); a manifold holds up to four contact points; a joint solves up to six rows.
        constexpr int c_ManifoldsPerBody = 4;
        constexpr int c_PointsPerManifold = 4;
        constexpr int c_RowsPerJoint = 6;
        constexpr int c_PairsPerBody = 8;
        // With 100 moving bodies and 10 joints this comes to 400 manifolds, 1600 contact points
        // and 60 joint rows, and to room for 800 overlapping pairs besides those there now.
        const int manifolds = c_ManifoldsPerBody * moving;
        impl.Cells.Reserve(impl.Bodies.size() + static_cast<std::size_t>(moreBodies));
        static_cast<IslandWorld&>(*impl.World).Reserve(objects, manifolds, joints);
        static_cast<ReservingDispatcher&>(*impl.Dispatcher).Reserve(manifolds);
        static_cast<ReservingSolver&>(*impl.Solver).Reserve(objects, c_PointsPerManifold * manifolds, joints,
                                                            c_RowsPerJoint * joints);
        // The broadphase's tree walks keep a stack of node pairs.
        auto& broadphase = static_cast<btDbvtBroadphase&>(*impl.Broadphase);
        for (btDbvt& tree : broadphase.m_sets)
            tree.m_stkStack.reserve(std::max(tree.m_stkStack.size(), 4 * objects));
        btOverlappingPairCache& pairs = *impl.Broadphase->getOverlappingPairCache();
        ReservePairs(pairs, *impl.Dispatcher, pairs.getNumOverlappingPairs() + c_PairsPerBody * moving);
        // A trigger may hold every solid collider of the world; the scratch lists hold what one
        // query or trigger finds.
        impl.InsideRoom = static_cast<size_t>(solids);
        for (std::uint32_t slot : impl.Triggers)
            impl.Colliders[slot].Inside.reserve(impl.InsideRoom);
        // Each body to come may bring a trigger, so one Inside list per body is set aside;
        // AddCollider swaps one in and DestroyColliderSlot gives it back. The extra capacity for
        // the present triggers leaves room to take their lists too when they are destroyed.
        impl.SpareInside.reserve(impl.Triggers.size() + static_cast<size_t>(moreBodies));
        while (impl.SpareInside.size() < static_cast<size_t>(moreBodies))
            impl.SpareInside.emplace_back();
        for (std::vector<ColliderId>& spare : impl.SpareInside)
            spare.reserve(impl.InsideRoom);
        // Records for the bodies to come, each with a collider or two.
        const auto more = static_cast<size_t>(moreBodies);
        // These calls may move the records, so references into Bodies or Colliders taken earlier
        // must not be used below.
        impl.Bodies.reserve(impl.Bodies.size() + more);
        impl.Colliders.reserve(impl.Colliders.size() + 2 * more);
        impl.Triggers.reserve(impl.Triggers.size() + more);
        // With as much room as Bodies has capacity, the free list can take back each slot without
        // growing, even if the whole world is destroyed.
        impl.FreeBodies.reserve(impl.Bodies.capacity());
        impl.FreeColliders.reserve(impl.Colliders.capacity());
        impl.MovedSlots.reserve(static_cast<size_t>(moving));
        impl.Moved.reserve(static_cast<size_t>(moving));
        impl.MovedPoses.reserve(static_cast<size_t>(moving));

        // Bullet's blocks for the bodies still to come (a moving body with a sphere, as a thrown
        // copy is): made now, all at once, far from everything, and given back last first, they
        // wait on the free lists, and the slots and lists are as they were.
        std::vector<BodyId> standIns;
        standIns.reserve(more);
        for (int i = 0; i < moreBodies; ++i)
        {
            BodyDesc desc;
            // The bodies stand 2 m apart from x = 10000 m on, so the one with i = 3 is at 10006.
            // With a radius of 0.1 m their spheres do not meet.
            desc.Pose.Position = glm::vec3(1.0e4f + 2.0f * static_cast<float>(i), 1.0e4f, 1.0e4f);
            desc.UseGravity = false;
            const BodyId standIn = CreateBody(desc);
            if (!standIn)
                break;
            ColliderDesc sphere;
            sphere.Type = ShapeType::Sphere;
            sphere.Radius = 0.1f;
            sphere.IsTrigger = true;
            (void)AddCollider(standIn, sphere);
            standIns.push_back(standIn);
        }
        // TakeSlot takes from the back of the free list, so going from last to first keeps the
        // order of slots. Bodies made in slots 5, 6 and 7 are freed as 7, 6, 5, and the next one
        // created gets slot 5 again. Their generations are higher afterwards.
        for (auto it = standIns.rbegin(); it != standIns.rend(); ++it)
            DestroyBody(*it);
        impl.ScratchInside.reserve(static_cast<size_t>(solids));
        impl.ScratchColliders.reserve(static_cast<size_t>(solids));
        // The static tree's ray walk starts with a stack of this size.
        impl.RayStack.reserve(btDbvt::DOUBLE_STACKSIZE);
        impl.Events.reserve(static_cast<size_t>(2 * solids));
    }

    void PhysicsWorld::SetQueriesHitTriggers(bool hitTriggers)
    {
        m_impl->QueriesHitTriggers = hitTriggers;
    }

    bool PhysicsWorld::GetQueriesHitTriggers() const
    {
        return m_impl->QueriesHitTriggers;
    }

    // ---- PhysicsWorld: bodies ------------------------------------------------------------------

    BodyId PhysicsWorld::CreateBody(const BodyDesc& desc)
    {
        // The description is checked before a slot is taken, so a refusal leaves the world as it
        // was and returns an empty id. What passes gets a record, a rigid body unless it is
        // static, and enters the world at once.
        Impl& impl = *m_impl;
        if (!IsFinite(desc.Pose))
        {
            Warn("CreateBody", "pose must be finite with a non-zero rotation");
            return {};
        }
        if (!(desc.Mass >= 0.0f) || !std::isfinite(desc.Mass))
        {
            Warn("CreateBody", "mass must be 0 or above, got " + std::to_string(desc.Mass));
            return {};
        }
        if (desc.Layer < 0 || desc.Layer >= PhysicsLayers::c_LayerCount)
        {
            Warn("CreateBody", "layer must be 0..31, got " + std::to_string(desc.Layer));
            return {};
        }

        const std::uint32_t slot = TakeSlot(impl.Bodies, impl.FreeBodies);
        BodyRecord& body = impl.Bodies[slot];
        body.Alive = true;
        body.Enabled = true;
        // Kinematic wins over the mass: a kinematic body with mass 0 stays kinematic and stores a
        // mass of 1. Without that flag a mass of 5 makes a dynamic body and a mass of 0 a static
        // one.
        body.Type = desc.Kinematic ? BodyType::Kinematic : (desc.Mass > 0.0f ? BodyType::Dynamic : BodyType::Static);
        body.Layer = desc.Layer;
        body.UserData = desc.UserData;
        // A kinematic body keeps a mass for the day it turns dynamic.
        body.Mass = desc.Mass > 0.0f ? desc.Mass : 1.0f;
        body.UseGravity = desc.UseGravity;
        body.Friction = desc.Friction;
        body.Restitution = desc.Restitution;
        body.Ccd = desc.ContinuousCollision;
        body.CcdMotionThreshold = desc.CcdMotionThreshold;
        body.CcdSweptSphereRadius = desc.CcdSweptSphereRadius;
        const btTransform pose = ToBullet(desc.Pose);
        body.StaticTransform = pose;

        if (body.Type != BodyType::Static)
        {
            // Motion state and rigid body are built in the slot's cell, whose address does not
            // change when Bodies grows. The motion state comes first because the rigid body reads
            // its starting pose from it.
            BodyCells::Cell& cell = impl.Cells.At(slot);
            body.Motion = MotionPtr(new (cell.Motion) BodyMotionState(&impl.MovedSlots, slot, pose));
            // The inertia of 1 holds just until ApplyType below sets it from type and mass. The
            // empty shape stays until a solid collider is added and RebuildRigidShape replaces it.
            btRigidBody::btRigidBodyConstructionInfo info(
                body.Mass, body.Motion.get(), &impl.EmptyShape, btVector3(1.0f, 1.0f, 1.0f));
            info.m_linearDamping = desc.LinearDamping;
            info.m_angularDamping = desc.AngularDamping;
            info.m_friction = desc.Friction;
            info.m_restitution = desc.Restitution;
            info.m_linearSleepingThreshold = desc.SleepLinearThreshold;
            info.m_angularSleepingThreshold = desc.SleepAngularThreshold;
            body.Rigid = RigidPtr(new (cell.Rigid) btRigidBody(info));
            body.Rigid->setUserIndex(-1);
            body.Rigid->setUserIndex2(static_cast<int>(slot));
            impl.ApplyType(body);
        }
        // Kinematics stays sorted by slot. That lets other methods find an entry by halves, and
        // bodies are settled after a step in the same order each time.
        if (body.Type == BodyType::Kinematic)
            impl.Kinematics.insert(std::lower_bound(impl.Kinematics.begin(), impl.Kinematics.end(), slot), slot);
        ++impl.LiveBodies;
        impl.AddBodyToWorld(slot);
        return impl.BodyIdOf(slot);
    }

    // Takes the body apart in the order joints, world entry, colliders, rigid body, so nothing
    // that remains in Bullet points at something freed. The list of moved ids is built first if it
    // was not yet: it is made from slots, and a later build would use the generation raised below.
    void PhysicsWorld::DestroyBody(BodyId id)
    {
        Impl& impl = *m_impl;
        if (!impl.FindBody(id, "DestroyBody"))
            return;
        // The last step's list keeps the id the body had.
        (void)MovedBodies();
        const std::uint32_t slot = id.Index;
        while (!impl.Bodies[slot].Joints.empty())
            impl.DestroyJointSlot(impl.Bodies[slot].Joints.back());
        impl.RemoveBodyFromWorld(slot);
        // The colliders go before the rigid body that may still point at one of their shapes.
        while (!impl.Bodies[slot].Colliders.empty())
        {
            // With the list empty, DestroyColliderSlot finds the collider outside the shape and
            // skips the rebuild, which would be wasted on a body that is about to go.
            impl.Bodies[slot].ShapeChildren.clear();
            impl.DestroyColliderSlot(impl.Bodies[slot].Colliders.back());
        }
        BodyRecord& body = impl.Bodies[slot];
        const auto kinematic = std::lower_bound(impl.Kinematics.begin(), impl.Kinematics.end(), slot);
        if (kinematic != impl.Kinematics.end() && *kinematic == slot)
            impl.Kinematics.erase(kinematic);
        const std::uint32_t generation = body.Generation + 1;
        // The next body in this slot reuses the lists' storage.
        std::vector<std::uint32_t> colliders = std::move(body.Colliders);
        std::vector<std::uint32_t> shapeChildren = std::move(body.ShapeChildren);
        std::vector<std::uint32_t> joints = std::move(body.Joints);
        // The reset lets go of the rigid body and its motion state. Their cell stays reserved for
        // the next body in this slot.
        body = BodyRecord{};
        body.Generation = generation;
        colliders.clear();
        shapeChildren.clear();
        joints.clear();
        body.Colliders = std::move(colliders);
        body.ShapeChildren = std::move(shapeChildren);
        body.Joints = std::move(joints);
        impl.FreeBodies.push_back(slot);
        --impl.LiveBodies;
    }

    bool PhysicsWorld::IsAlive(BodyId body) const
    {
        return m_impl->FindBody(body, nullptr) != nullptr;
    }

    BodyType PhysicsWorld::GetBodyType(BodyId id) const
    {
        const BodyRecord* body = m_impl->FindBody(id, "GetBodyType");
        return body ? body->Type : BodyType::Static;
    }

    // Switches between kinematic and dynamic. Just the rigid body leaves the world and returns;
    // its joints and the objects of its triggers stay in. ApplyType runs before the entry, so that
    // Bullet sorts by the right flags, and after it, since Bullet puts a body marked static to
    // sleep on entry.
    void PhysicsWorld::SetKinematic(BodyId id, bool kinematic)
    {
        Impl& impl = *m_impl;
        BodyRecord* body = impl.FindBody(id, "SetKinematic");
        if (!body)
            return;
        if (body->Type == BodyType::Static)
        {
            Warn("SetKinematic", "a static body stays static");
            return;
        }
        const BodyType type = kinematic ? BodyType::Kinematic : BodyType::Dynamic;
        if (body->Type == type)
            return;
        body->Type = type;
        // A kinematic body is listed once, so the search lands on its own entry when it turns
        // dynamic. When it turns kinematic, the same position is where it must be inserted to keep
        // the list sorted.
        const auto listed = std::lower_bound(impl.Kinematics.begin(), impl.Kinematics.end(), id.Index);
        if (kinematic)
        {
            // Starting the target at the present pose keeps the body where it is. Otherwise the
            // next step would take it to whatever target the motion state last held.
            body->Motion->SetTarget(body->Rigid->getWorldTransform());
            impl.Kinematics.insert(listed, id.Index);
        }
        else
            impl.Kinematics.erase(listed);
        // Bullet sorts bodies into static and moving ones when they enter the world.
        const bool inWorld = body->RigidInWorld;
        if (inWorld)
            impl.RemoveRigid(*body);
        impl.ApplyType(*body);
        // A sleeping kinematic partner must wake to hold its joint with a body that now moves.
        for (std::uint32_t jointSlot : body->Joints)
        {
            const JointRecord& joint = impl.Joints[jointSlot];
            BodyRecord& other = impl.Bodies[joint.BodyA == id.Index ? joint.BodyB : joint.BodyA];
            if (other.Rigid)
                other.Rigid->activate(true);
        }
        if (inWorld)
        {
            const bool solid = !body->ShapeChildren.empty();
            impl.AddRigid(*body, solid ? impl.FilterGroup(*body) : 0, solid ? impl.FilterMask(*body) : 0);
            impl.ApplyType(*body);
        }
    }

    bool PhysicsWorld::IsKinematic(BodyId id) const
    {
        const BodyRecord* body = m_impl->FindBody(id, "IsKinematic");
        return body && body->Type == BodyType::Kinematic;
    }

    // For a kinematic body the value is stored while ApplyType keeps Bullet's mass at 0; it takes
    // effect once SetKinematic makes the body dynamic. The negated comparison refuses NaN along
    // with 0 and negative values. Inertia follows the new mass, and the body wakes.
    void PhysicsWorld::SetMass(BodyId id, float mass)
    {
        BodyRecord* body = m_impl->FindBody(id, "SetMass");
        if (!body)
            return;
        if (body->Type == BodyType::Static || !(mass > 0.0f) || !std::isfinite(mass))
        {
            Warn("SetMass", "needs a dynamic or kinematic body and a mass above 0");
            return;
        }
        body->Mass = mass;
        m_impl->ApplyType(*body);
    }

    // Reads the record, not Bullet, so a kinematic body answers with the mass it is keeping.
    // Static bodies and stale ids give 0.
    float PhysicsWorld::GetMass(BodyId id) const
    {
        const BodyRecord* body = m_impl->FindBody(id, "GetMass");
        return (body && body->Type != BodyType::Static) ? body->Mass : 0.0f;
    }

    void PhysicsWorld::SetUseGravity(BodyId id, bool useGravity)
    {
        BodyRecord* body = m_impl->FindBody(id, "SetUseGravity");
        if (!body || body->UseGravity == useGravity)
            return;
        body->UseGravity = useGravity;
        if (body->Rigid)
        {
            m_impl->ApplyType(*body);
            body->Rigid->activate(true);
        }
    }

    bool PhysicsWorld::GetUseGravity(BodyId id) const
    {
        const BodyRecord* body = m_impl->FindBody(id, "GetUseGravity");
        return body && body->UseGravity;
    }

    // Bullet multiplies a velocity by (1 - damping) to the power of the time step, so 0.5 halves
    // the speed within a second. That formula needs values from 0 to 1, hence the clamp. A static
    // body is passed over without a warning.
    void PhysicsWorld::SetDamping(BodyId id, float linearDamping, float angularDamping)
    {
        BodyRecord* body = m_impl->FindBody(id, "SetDamping");
        if (body && body->Rigid)
            body->Rigid->setDamping(std::clamp(linearDamping, 0.0f, 1.0f), std::clamp(angularDamping, 0.0f, 1.0f));
    }

    // Hands the values to the rigid body and to the colliders' own objects, because contacts read
    // them from the object that was touched. Friction below 0 becomes 0 and restitution is held to
    // 0..1, so -1 and 2 are stored as 0 and 1. The record keeps them for objects that AddCollider
    // makes later.
    void PhysicsWorld::SetSurface(BodyId id, float friction, float restitution)
    {
        Impl& impl = *m_impl;
        BodyRecord* body = impl.FindBody(id, "SetSurface");
        if (!body)
            return;
        if (!std::isfinite(friction) || !std::isfinite(restitution))
        {
            Warn("SetSurface", "friction and bounciness must be finite");
            return;
        }
        body->Friction = std::max(0.0f, friction);
        body->Restitution = std::clamp(restitution, 0.0f, 1.0f);
        if (body->Rigid)
        {
            body->Rigid->setFriction(body->Friction);
            body->Rigid->setRestitution(body->Restitution);
        }
        for (std::uint32_t colliderSlot : body->Colliders)
        {
            if (btCollisionObject* object = impl.Colliders[colliderSlot].Object.get())
            {
                object->setFriction(body->Friction);
                object->setRestitution(body->Restitution);
            }
        }
    }

    void PhysicsWorld::SetLayer(BodyId id, int layer)
    {
        Impl& impl = *m_impl;
        BodyRecord* body = impl.FindBody(id, "SetLayer");
        if (!body || body->Layer == layer)
            return;
        if (layer < 0 || layer >= PhysicsLayers::c_LayerCount)
        {
            Warn("SetLayer", "layer must be 0..31, got " + std::to_string(layer));
            return;
        }
        // The record changes first so that AddBodyToWorld reads the new filters, while the exit
        // counts down by the group remembered at entry. A disabled body just stores the layer and
        // uses it when it is enabled.
        body->Layer = layer;
        if (body->Enabled)
        {
            impl.RemoveBodyFromWorld(id.Index);
            impl.AddBodyToWorld(id.Index);
        }
    }

    int PhysicsWorld::GetLayer(BodyId id) const
    {
        const BodyRecord* body = m_impl->FindBody(id, "GetLayer");
        return body ? body->Layer : 0;
    }

    // The pointer is neither followed nor freed here. It is handed back by GetBodyUserData and
    // travels with each entry of MovedPoses, so its owner must clear or replace it before the
    // target goes away.
    void PhysicsWorld::SetBodyUserData(BodyId id, void* userData)
    {
        if (BodyRecord* body = m_impl->FindBody(id, "SetBodyUserData"))
            body->UserData = userData;
    }

    void* PhysicsWorld::GetBodyUserData(BodyId id) const
    {
        const BodyRecord* body = m_impl->FindBody(id, "GetBodyUserData");
        return body ? body->UserData : nullptr;
    }

    // The flag is written before the body enters, as AddOwnObject and RefreshJoint test it. A
    // disabled body keeps its record, colliders and joints, so enabling it brings back the same
    // set, apart from joints whose other body is still disabled.
    void PhysicsWorld::SetBodyEnabled(BodyId id, bool enabled)
    {
        Impl& impl = *m_impl;
        BodyRecord* body = impl.FindBody(id, "SetBodyEnabled");
        if (!body || body->Enabled == enabled)
            return;
        body->Enabled = enabled;
        if (enabled)
        {
            impl.AddBodyToWorld(id.Index);
            if (body->Rigid && body->Type == BodyType::Dynamic)
                body->Rigid->activate(true);
            return;
        }
        impl.RemoveBodyFromWorld(id.Index);
        // Overlaps are forgotten on both sides: the body's triggers empty their own lists, and its
        // solid colliders are struck from the lists of the other triggers. Without this an overlap
        // would outlast the body's stay in the world.
        for (std::uint32_t colliderSlot : body->Colliders)
        {
            ColliderRecord& collider = impl.Colliders[colliderSlot];
            if (collider.Trigger)
                collider.Inside.clear();
            else
                impl.ForgetInsideTriggers(impl.ColliderIdOf(colliderSlot));
        }
    }

    bool PhysicsWorld::IsBodyEnabled(BodyId id) const
    {
        const BodyRecord* body = m_impl->FindBody(id, "IsBodyEnabled");
        return body && body->Enabled;
    }

    PhysicsPose PhysicsWorld::GetPose(BodyId id) const
    {
        const BodyRecord* body = m_impl->FindBody(id, "GetPose");
        return body ? ToPose(m_impl->BodyTransform(*body)) : PhysicsPose{};
    }

    // Puts a body somewhere at once, without a path in between. A static body just gets a new
    // stored transform, a moving one has Bullet's transforms and its target set. The own objects
    // of the colliders are carried along at the end. A dynamic body keeps its velocity, and a
    // moving body is woken either way.
    void PhysicsWorld::SetPose(BodyId id, const PhysicsPose& pose)
    {
        Impl& impl = *m_impl;
        BodyRecord* body = impl.FindBody(id, "SetPose");
        if (!body)
            return;
        if (!IsFinite(pose))
        {
            Warn("SetPose", "pose must be finite with a non-zero rotation");
            return;
        }
        const btTransform transform = ToBullet(pose);
        if (!body->Rigid)
            body->StaticTransform = transform;
        else
        {
            btRigidBody& rigid = *body->Rigid;
            rigid.setWorldTransform(transform);
            rigid.setInterpolationWorldTransform(transform);
            // The target must follow the teleport, or the next step would take a kinematic body
            // back to the place it was last told to go.
            body->Motion->SetTarget(transform);
            if (body->Type == BodyType::Kinematic)
            {
                // A teleport carries no velocity into the next step's contacts.
                rigid.setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
                rigid.setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
                rigid.setInterpolationLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
                rigid.setInterpolationAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
            }
            rigid.activate(true);
            // A refresh now gives the broadphase the new bounds without waiting for the next step.
            // Outside the world there are no bounds to refresh; entry makes them.
            if (body->RigidInWorld)
                impl.World->updateSingleAabb(&rigid);
        }
        impl.SyncOwnObjects(*body);
    }

    // Leaves the transform alone and sets a target, which Bullet reads from the motion state in
    // the next step. The velocity that contacts feel comes from the distance covered: 0.1 m in a
    // step of 0.02 s makes 5 m/s. SetPose, by contrast, moves the body without any such speed.
    void PhysicsWorld::MoveKinematic(BodyId id, const PhysicsPose& pose)
    {
        BodyRecord* body = m_impl->FindBody(id, "MoveKinematic");
        if (!body)
            return;
        if (body->Type != BodyType::Kinematic)
        {
            // What is not kinematic has no motion to follow: it is put there at once.
            SetPose(id, pose);
            return;
        }
        if (!IsFinite(pose))
        {
            Warn("MoveKinematic", "pose must be finite with a non-zero rotation");
            return;
        }
        const btTransform target = ToBullet(pose);
        // The target is stored even when it equals the present pose, but then the body is not
        // woken, so a resting platform that gets the same pose each step may stay asleep.
        body->Motion->SetTarget(target);
        // Bullet only moves awake kinematic bodies.
        if (!(target == body->Rigid->getWorldTransform()))
            body->Rigid->activate(true);
    }

    namespace
    {
        // The rigid body that a push may act on (awake and dynamic), or null.
        btRigidBody* PushableBody(PhysicsWorld::Impl& impl, BodyId id, const char* operation, bool finite)
        {
            // Callers work out whether their vectors are finite and pass the answer in, so one
            // test here covers stale ids, other body types and bad numbers. Of these, the stale id
            // is logged and the others are dropped silently.
            BodyRecord* body = impl.FindBody(id, operation);
            if (!body || body->Type != BodyType::Dynamic || !finite)
                return nullptr;
            // Bullet does not move a sleeping body, so without waking it the push would have no
            // effect until something else did.
            body->Rigid->activate(true);
            return body->Rigid.get();
        }
    }

    glm::vec3 PhysicsWorld::GetLinearVelocity(BodyId id) const
    {
        const BodyRecord* body = m_impl->FindBody(id, "GetLinearVelocity");
        return (body && body->Rigid) ? ToGlm(body->Rigid->getLinearVelocity()) : glm::vec3(0.0f);
    }

    void PhysicsWorld::SetLinearVelocity(BodyId id, glm::vec3 velocity)
    {
        if (btRigidBody* rigid = PushableBody(*m_impl, id, "SetLinearVelocity", IsFinite(velocity)))
            rigid->setLinearVelocity(ToBullet(velocity));
    }

    glm::vec3 PhysicsWorld::GetAngularVelocity(BodyId id) const
    {
        const BodyRecord* body = m_impl->FindBody(id, "GetAngularVelocity");
        return (body && body->Rigid) ? ToGlm(body->Rigid->getAngularVelocity()) : glm::vec3(0.0f);
    }

    void PhysicsWorld::SetAngularVelocity(BodyId id, glm::vec3 angularVelocity)
    {
        if (btRigidBody* rigid = PushableBody(*m_impl, id, "SetAngularVelocity", IsFinite(angularVelocity)))
            rigid->setAngularVelocity(ToBullet(angularVelocity));
    }

    void PhysicsWorld::GetVelocities(BodyId id, glm::vec3& linear, glm::vec3& angular) const
    {
        const BodyRecord* body = m_impl->FindBody(id, "GetVelocities");
        linear = (body && body->Rigid) ? ToGlm(body->Rigid->getLinearVelocity()) : glm::vec3(0.0f);
        angular = (body && body->Rigid) ? ToGlm(body->Rigid->getAngularVelocity()) : glm::vec3(0.0f);
    }

    // Both vectors must be finite or neither is set, so a body is never left with a new linear and
    // an old angular velocity.
    void PhysicsWorld::SetVelocities(BodyId id, glm::vec3 linear, glm::vec3 angular)
    {
        if (btRigidBody* rigid = PushableBody(*m_impl, id, "SetVelocities", IsFinite(linear) && IsFinite(angular)))
        {
            rigid->setLinearVelocity(ToBullet(linear));
            rigid->setAngularVelocity(ToBullet(angular));
        }
    }

    void PhysicsWorld::AddImpulse(BodyId id, glm::vec3 impulse)
    {
        if (btRigidBody* rigid = PushableBody(*m_impl, id, "AddImpulse", IsFinite(impulse)))
            rigid->applyCentralImpulse(ToBullet(impulse));
    }

    // Bullet wants the point relative to the centre of mass. For a body at (1, 0, 0) pushed at (1,
    // 2, 0) the arm is (0, 2, 0); the cross product of arm and impulse is what makes the body
    // turn. AddForceAtPoint works out its arm the same way.
    void PhysicsWorld::AddImpulseAtPoint(BodyId id, glm::vec3 impulse, glm::vec3 worldPoint)
    {
        if (btRigidBody* rigid =
                PushableBody(*m_impl, id, "AddImpulseAtPoint", IsFinite(impulse) && IsFinite(worldPoint)))
            rigid->applyImpulse(ToBullet(impulse), ToBullet(worldPoint) - rigid->getCenterOfMassPosition());
    }

    // A force gathers in the body, acts over the next step and is then cleared, so a lasting push
    // has to be added before each step. An impulse changes the velocity at once. A force of 10
    // over a step of 0.02 s does as much as an impulse of 0.2.
    void PhysicsWorld::AddForce(BodyId id, glm::vec3 force)
    {
        if (btRigidBody* rigid = PushableBody(*m_impl, id, "AddForce", IsFinite(force)))
            rigid->applyCentralForce(ToBullet(force));
    }

    void PhysicsWorld::AddForceAtPoint(BodyId id, glm::vec3 force, glm::vec3 worldPoint)
    {
        if (btRigidBody* rigid = PushableBody(*m_impl, id, "AddForceAtPoint", IsFinite(force) && IsFinite(worldPoint)))
            rigid->applyForce(ToBullet(force), ToBullet(worldPoint) - rigid->getCenterOfMassPosition());
    }

    void PhysicsWorld::AddTorque(BodyId id, glm::vec3 torque)
    {
        if (btRigidBody* rigid = PushableBody(*m_impl, id, "AddTorque", IsFinite(torque)))
            rigid->applyTorque(ToBullet(torque));
    }

    // Answers for dynamic bodies alone. A kinematic body that SettleKinematicBodies put to sleep
    // still gives false, as do static bodies and stale ids.
    bool PhysicsWorld::IsSleeping(BodyId id) const
    {
        const BodyRecord* body = m_impl->FindBody(id, "IsSleeping");
        return body && body->Type == BodyType::Dynamic && body->Rigid->getActivationState() == ISLAND_SLEEPING;
    }

    void PhysicsWorld::WakeUp(BodyId id)
    {
        BodyRecord* body = m_impl->FindBody(id, "WakeUp");
        if (body && body->Type == BodyType::Dynamic)
            body->Rigid->activate(true);
    }

    void PhysicsWorld::Sleep(BodyId id)
    {
        BodyRecord* body = m_impl->FindBody(id, "Sleep");
        if (!body || body->Type != BodyType::Dynamic)
            return;
        // The speeds are cleared first, or the body would set off again with its old motion as
        // soon as something woke it.
        body->Rigid->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
        body->Rigid->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
        body->Rigid->setActivationState(ISLAND_SLEEPING);
    }

    // Builds the ids from MovedSlots on the first call after a step and returns the same list
    // until the next step, in ascending slot order. The reference is to storage that is refilled
    // later, so copy what has to outlast the next step.
    const std::vector<BodyId>& PhysicsWorld::MovedBodies() const
    {
        Impl& impl = *m_impl;
        if (!impl.MovedReady)
        {
            impl.Moved.clear();
            for (std::uint32_t slot : impl.MovedSlots)
                impl.Moved.push_back(impl.BodyIdOf(slot));
            impl.MovedReady = true;
        }
        return impl.Moved;
    }

    // Also built on first use, but the poses are read at that moment, not during the step. A
    // SetPose made in between shows up in the list, while one made after the first call does not.
    // Slots whose body has been destroyed since the step are left out.
    const std::vector<MovedBody>& PhysicsWorld::MovedPoses() const
    {
        Impl& impl = *m_impl;
        if (!impl.MovedPosesReady)
        {
            impl.MovedPoses.clear();
            for (std::uint32_t slot : impl.MovedSlots)
            {
                const BodyRecord& body = impl.Bodies[slot];
                if (body.Alive && body.Rigid)
                    impl.MovedPoses.push_back(
                        MovedBody{impl.BodyIdOf(slot), body.UserData, ToPose(body.Rigid->getWorldTransform())});
            }
            impl.MovedPosesReady = true;
        }
        return impl.MovedPoses;
    }

    int PhysicsWorld::BodyCount() const
    {
        return m_impl->LiveBodies;
    }

    // Walks the body slots on each call, so the cost grows with the number of slots. A body that
    // Bullet is about to put to sleep still counts as awake.
    int PhysicsWorld::AwakeBodyCount() const
    {
        int awake = 0;
        for (const BodyRecord& body : m_impl->Bodies)
            if (body.Alive && body.Enabled && body.Type == BodyType::Dynamic && body.Rigid->isActive())
                ++awake;
        return awake;
    }

    // ---- PhysicsWorld: colliders ---------------------------------------------------------------

    ColliderId PhysicsWorld::AddCollider(BodyId bodyId, const ColliderDesc& desc)
    {
        // The shape is checked and built in full before a slot is taken, so each refusal can
        // return with nothing to undo. After that the record takes ownership of the shape, and the
        // collider joins the world as an own object, as part of the rigid body's shape, or as a
        // trigger.
        Impl& impl = *m_impl;
        BodyRecord* body = impl.FindBody(bodyId, "AddCollider");
        if (!body)
            return {};
        if (!IsFinite(desc.LocalPose))
        {
            Warn("AddCollider", "local pose must be finite with a non-zero rotation");
            return {};
        }

        std::unique_ptr<btCollisionShape> shape;
        std::vector<float> meshVertices;
        std::vector<int> meshIndices;
        std::unique_ptr<btTriangleIndexVertexArray> meshArray;
        switch (desc.Type)
        {
        case ShapeType::Box:
        {
            const glm::vec3 h = desc.HalfExtents;
            if (!IsFinite(h) || std::min({h.x, h.y, h.z}) < c_MinShapeSize)
            {
                Warn("AddCollider", "box half extents must be above 0.0001 m");
                return {};
            }
            auto box = std::make_unique<btBoxShape>(ToBullet(h));
            // For a thinnest half extent of 0.02 m the margin is held to 0.25 * 0.02 = 0.005 m. A
            // margin that is smaller already stays as it is.
            box->setMargin(std::min(box->getMargin(), c_MaxBoxMarginShare * std::min({h.x, h.y, h.z})));
            shape = std::move(box);
            break;
        }
        case ShapeType::Sphere:
            if (!(desc.Radius >= c_MinShapeSize) || !std::isfinite(desc.Radius))
            {
                Warn("AddCollider", "sphere radius must be above 0.0001 m");
                return {};
            }
            shape = std::make_unique<btSphereShape>(desc.Radius);
            break;
        // Height covers the whole capsule, caps included. A height of 2 with a radius of 0.5
        // leaves a straight part of 1; a height of 0.8 would leave -0.2, which is raised to 0 and
        // makes the capsule a ball.
        case ShapeType::Capsule:
            if (!(desc.Radius >= c_MinShapeSize) || !std::isfinite(desc.Radius) || !std::isfinite(desc.Height))
            {
                Warn("AddCollider", "capsule radius must be above 0.0001 m");
                return {};
            }
            // Bullet's capsule height is the straight part between the two caps.
            shape = std::make_unique<btCapsuleShape>(desc.Radius, std::max(0.0f, desc.Height - 2.0f * desc.Radius));
            break;
        case ShapeType::Mesh:
        {
            // Bullet's triangle mesh shape is meant for things that do not move and has no inertia
            // to offer, so it must not end up in a rigid body's shape. A trigger stays out of that
            // shape, which is why a moving body may have a mesh as one.
            if (body->Type != BodyType::Static && !desc.IsTrigger)
            {
                Warn("AddCollider", "a triangle mesh collider needs a static body");
                return {};
            }
            if (desc.Indices.empty() || desc.Indices.size() % 3 != 0)
            {
                Warn("AddCollider", "a triangle mesh needs a non-empty multiple of 3 indices");
                return {};
            }
            // Bullet will read the vertices through plain pointers without a range check of its
            // own, so an index past the end has to be stopped here.
            for (std::uint32_t index : desc.Indices)
                if (index >= desc.Vertices.size())
                {
                    Warn("AddCollider", "mesh index " + std::to_string(index) + " is past the last vertex");
                    return {};
                }
            for (const glm::vec3& v : desc.Vertices)
            {
                if (!IsFinite(v))
                {
                    Warn("AddCollider", "mesh vertices must be finite");
                    return {};
                }
                meshVertices.insert(meshVertices.end(), {v.x, v.y, v.z});
            }
            meshIndices.assign(desc.Indices.begin(), desc.Indices.end());
            btIndexedMesh mesh;
            mesh.m_numTriangles = static_cast<int>(meshIndices.size() / 3);
            // Bullet does not copy the mesh, it keeps these addresses. They point into the buffers
            // of two local vectors, and moving a vector hands its buffer over unchanged. So they
            // still hold after the vectors move into the record below, and when the records
            // themselves move as Colliders grows.
            mesh.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(meshIndices.data());
            mesh.m_triangleIndexStride = 3 * sizeof(int);
            mesh.m_numVertices = static_cast<int>(desc.Vertices.size());
            mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(meshVertices.data());
            mesh.m_vertexStride = 3 * sizeof(float);
            mesh.m_indexType = PHY_INTEGER;
            mesh.m_vertexType = PHY_FLOAT;
            meshArray = std::make_unique<btTriangleIndexVertexArray>();
            meshArray->addIndexedMesh(mesh, PHY_INTEGER);
            shape = std::make_unique<btBvhTriangleMeshShape>(meshArray.get(), true);
            break;
        }
        }

        const std::uint32_t slot = TakeSlot(impl.Colliders, impl.FreeColliders);
        // Taking a slot may have moved the records; look the body up again.
        body = &impl.Bodies[bodyId.Index];
        ColliderRecord& collider = impl.Colliders[slot];
        collider.Alive = true;
        collider.Body = bodyId.Index;
        collider.Local = ToBullet(desc.LocalPose);
        collider.AtBodyOrigin = IsIdentity(desc.LocalPose);
        collider.Trigger = desc.IsTrigger;
        collider.Enabled = true;
        collider.UserData = desc.UserData;
        collider.Shape = std::move(shape);
        collider.MeshVertices = std::move(meshVertices);
        collider.MeshIndices = std::move(meshIndices);
        collider.MeshArray = std::move(meshArray);
        body->Colliders.push_back(slot);

        if (impl.ShouldHaveOwnObject(*body, collider))
        {
            collider.Object = std::make_unique<btCollisionObject>();
            collider.Object->setCollisionShape(collider.Shape.get());
            collider.Object->setUserIndex(static_cast<int>(slot));
            collider.Object->setUserIndex2(static_cast<int>(bodyId.Index));
            collider.Object->setFriction(body->Friction);
            collider.Object->setRestitution(body->Restitution);
            int flags = btCollisionObject::CF_STATIC_OBJECT;
            // Without this flag a trigger's object would push back what it meets. The static flag
            // is set for triggers of moving bodies as well, as Bullet never moves these objects by
            // itself.
            if (collider.Trigger)
                flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
            collider.Object->setCollisionFlags(flags);
            impl.AddOwnObject(*body, collider);
        }
        if (collider.Trigger && collider.Inside.capacity() < impl.InsideRoom && !impl.SpareInside.empty())
        {
            // The slot's own list was too small, so it changes places with a prepared one, and the
            // trigger can note its first overlaps without an allocation.
            collider.Inside.swap(impl.SpareInside.back());
            impl.SpareInside.pop_back();
        }
        // A trigger joins the list of triggers, which is kept sorted by slot. A solid collider on
        // a moving body becomes part of its shape through the rebuild. A solid one on a static
        // body needs nothing more, as its own object is in place already.
        if (collider.Trigger)
            impl.Triggers.insert(std::lower_bound(impl.Triggers.begin(), impl.Triggers.end(), slot), slot);
        else if (body->Rigid)
            impl.RebuildRigidShape(bodyId.Index);
        return impl.ColliderIdOf(slot);
    }

    void PhysicsWorld::RemoveCollider(ColliderId id)
    {
        if (m_impl->FindCollider(id, "RemoveCollider"))
            m_impl->DestroyColliderSlot(id.Index);
    }

    bool PhysicsWorld::IsAlive(ColliderId collider) const
    {
        return m_impl->FindCollider(collider, nullptr) != nullptr;
    }

    BodyId PhysicsWorld::GetColliderBody(ColliderId id) const
    {
        const ColliderRecord* collider = m_impl->FindCollider(id, "GetColliderBody");
        return collider ? m_impl->BodyIdOf(collider->Body) : BodyId{};
    }

    bool PhysicsWorld::IsTrigger(ColliderId id) const
    {
        const ColliderRecord* collider = m_impl->FindCollider(id, "IsTrigger");
        return collider && collider->Trigger;
    }

    // Enabled is written first, because AddOwnObject and RebuildRigidShape read it. Triggers and
    // static colliders come and go with their own object; a solid collider on a moving body has
    // none, so the body's shape is rebuilt with or without it, which also changes its inertia and
    // wakes it.
    void PhysicsWorld::SetColliderEnabled(ColliderId id, bool enabled)
    {
        Impl& impl = *m_impl;
        ColliderRecord* collider = impl.FindCollider(id, "SetColliderEnabled");
        if (!collider || collider->Enabled == enabled)
            return;
        collider->Enabled = enabled;
        BodyRecord& body = impl.Bodies[collider->Body];
        if (collider->Object)
        {
            if (enabled)
                impl.AddOwnObject(body, *collider);
            else
                impl.RemoveOwnObject(*collider);
        }
        // A collider that is switched off must not stay in an overlap list, so a trigger empties
        // its own and a solid collider is struck from those of the triggers.
        if (!enabled)
        {
            if (collider->Trigger)
                collider->Inside.clear();
            else
                impl.ForgetInsideTriggers(id);
        }
        if (!collider->Trigger && body.Rigid)
            impl.RebuildRigidShape(collider->Body);
    }

    bool PhysicsWorld::IsColliderEnabled(ColliderId id) const
    {
        const ColliderRecord* collider = m_impl->FindCollider(id, "IsColliderEnabled");
        return collider && collider->Enabled;
    }

    void PhysicsWorld::SetColliderUserData(ColliderId id, void* userData)
    {
        if (ColliderRecord* collider = m_impl->FindCollider(id, "SetColliderUserData"))
            collider->UserData = userData;
    }

    void* PhysicsWorld::GetColliderUserData(ColliderId id) const
    {
        const ColliderRecord* collider = m_impl->FindCollider(id, "GetColliderUserData");
        return collider ? collider->UserData : nullptr;
    }

    // ---- PhysicsWorld: joints ------------------------------------------------------------------

    namespace
    {
        // Checks the two ends of a new joint; on success the joint slot is taken and filled in.
        template <typename Desc>
        JointRecord* BeginJoint(PhysicsWorld::Impl& impl, const Desc& desc, JointType type, const char* operation,
            std::uint32_t& outSlot)
        {
            // The checks come before a slot is taken, so a failure changes nothing. On success the
            // caller must set the Constraint before it calls FinishJoint, which hands it to
            // Bullet. The pointer leads into the joint records and is good until another joint is
            // created. Neither body lists the joint yet at this point.
            const BodyRecord* a = impl.FindBody(desc.BodyA, operation);
            const BodyRecord* b = impl.FindBody(desc.BodyB, operation);
            if (!a || !b)
                return nullptr;
            if (desc.BodyA == desc.BodyB)
            {
                Warn(operation, "a joint needs two different bodies");
                return nullptr;
            }
            if (a->Type == BodyType::Static && b->Type == BodyType::Static)
            {
                Warn(operation, "a joint needs at least one body that moves");
                return nullptr;
            }
            if (!IsFinite(desc.FrameA) || !IsFinite(desc.FrameB))
            {
                Warn(operation, "joint frames must be finite with non-zero rotations");
                return nullptr;
            }
            outSlot = TakeSlot(impl.Joints, impl.FreeJoints);
            JointRecord& joint = impl.Joints[outSlot];
            joint.Alive = true;
            joint.Type = type;
            joint.BodyA = desc.BodyA.Index;
            joint.BodyB = desc.BodyB.Index;
            joint.DisableCollision = desc.DisableCollision;
            return &joint;
        }

        // Listing the joint with both bodies makes it follow either of them in and out of the
        // world. RefreshJoint enters it at once if both are enabled. The ends are woken because a
        // sleeping pair would not react to its new constraint.
        JointId FinishJoint(PhysicsWorld::Impl& impl, std::uint32_t slot)
        {
            JointRecord& joint = impl.Joints[slot];
            impl.Bodies[joint.BodyA].Joints.push_back(slot);
            impl.Bodies[joint.BodyB].Joints.push_back(slot);
            impl.RefreshJoint(joint);
            for (std::uint32_t bodySlot : {joint.BodyA, joint.BodyB})
                if (impl.Bodies[bodySlot].Rigid)
                    impl.Bodies[bodySlot].Rigid->activate(true);
            return JointId{slot, joint.Generation};
        }
    }

    JointId PhysicsWorld::CreateConeTwistJoint(const ConeTwistJointDesc& desc)
    {
        Impl& impl = *m_impl;
        std::uint32_t slot = 0;
        JointRecord* joint = BeginJoint(impl, desc, JointType::ConeTwist, "CreateConeTwistJoint", slot);
        if (!joint)
            return {};
        // The constraint keeps references to both rigid bodies for as long as it exists. That is
        // why DestroyBody removes a body's joints before anything else of it.
        auto constraint = std::make_unique<btConeTwistConstraint>(impl.ConstraintBody(joint->BodyA),
            impl.ConstraintBody(joint->BodyB), impl.ConstraintFrame(joint->BodyA, desc.FrameA),
            impl.ConstraintFrame(joint->BodyB, desc.FrameB));
        // Angles come in degrees and go to Bullet in radians, so 45 becomes about 0.785. A
        // negative span is taken as 0, and the bias is held to 0..1.
        constraint->setLimit(glm::radians(std::max(0.0f, desc.SwingSpan1)), glm::radians(std::max(0.0f, desc.SwingSpan2)),
            glm::radians(std::max(0.0f, desc.TwistSpan)), 1.0f, std::clamp(desc.LimitBias, 0.0f, 1.0f));
        joint->Constraint = std::move(constraint);
        return FinishJoint(impl, slot);
    }

    JointId PhysicsWorld::CreateHingeJoint(const HingeJointDesc& desc)
    {
        Impl& impl = *m_impl;
        std::uint32_t slot = 0;
        JointRecord* joint = BeginJoint(impl, desc, JointType::Hinge, "CreateHingeJoint", slot);
        if (!joint)
            return {};
        auto constraint = std::make_unique<btHingeConstraint>(impl.ConstraintBody(joint->BodyA),
            impl.ConstraintBody(joint->BodyB), impl.ConstraintFrame(joint->BodyA, desc.FrameA),
            impl.ConstraintFrame(joint->BodyB, desc.FrameB));
        // Bullet takes a lower limit above the upper one to mean a hinge that turns freely, so the
        // two are put in order first: 30 and -10 become -10 to 30. Without UseLimits no limit is
        // set and the hinge is free.
        if (desc.UseLimits)
            constraint->setLimit(glm::radians(std::min(desc.LowerLimit, desc.UpperLimit)),
                glm::radians(std::max(desc.LowerLimit, desc.UpperLimit)), 0.9f, std::clamp(desc.LimitBias, 0.0f, 1.0f));
        joint->Constraint = std::move(constraint);
        return FinishJoint(impl, slot);
    }

    void PhysicsWorld::DestroyJoint(JointId id)
    {
        if (m_impl->FindJoint(id, "DestroyJoint"))
            m_impl->DestroyJointSlot(id.Index);
    }

    bool PhysicsWorld::IsAlive(JointId joint) const
    {
        return m_impl->FindJoint(joint, nullptr) != nullptr;
    }

    float PhysicsWorld::GetHingeAngle(JointId id) const
    {
        const JointRecord* joint = m_impl->FindJoint(id, "GetHingeAngle");
        // The cast below is not checked at run time, so the joint's type has to be tested before
        // it. A stale id or another kind of joint gives 0, which a caller cannot tell from a hinge
        // at rest.
        if (!joint || joint->Type != JointType::Hinge)
            return 0.0f;
        auto* hinge = static_cast<btHingeConstraint*>(joint->Constraint.get());
        return glm::degrees(float(hinge->getHingeAngle()));
    }
}
