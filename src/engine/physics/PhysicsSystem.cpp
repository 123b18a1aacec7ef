/*
 * Keeps scene components and the physics world in agreement. Components register in arrays and are
 * marked pending; `BuildPending` later creates their counterparts in the world, bodies first and
 * joints last. A step builds, pushes changed transforms into the world, simulates, writes moved
 * bodies back and then reports triggers; a query builds and follows static colliders alone. The
 * transform version kept in `Seen` ties the two sides together: it is refreshed after writes made
 * here, so a different version means the transform was changed elsewhere. Each component stores
 * its array position in `m_systemIndex`, which must be repaired whenever an entry moves.
 */
#include "engine/physics/PhysicsSystem.h"

#include "engine/log/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ColliderDesc.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WorldPoseWriter.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/StableSort.h"

#include <algorithm>

namespace engine
{
    namespace
    {
        PhysicsPose PoseOf(const Transform& t)
        {
            return PhysicsPose{t.GetPosition(), t.GetRotation()};
        }

        // Poses computed twice from the same hierarchy differ by rounding only.
        bool SamePose(const PhysicsPose& a, const PhysicsPose& b)
        {
            // The limit is on the squared distance, so 1e-10 allows about 0.00001 units. A
            // quaternion and its negation are the same rotation, hence the absolute value of the
            // dot product; the rotation limit lets through roughly 0.16 degrees.
            const Vector3 d = a.Position - b.Position;
            return glm::dot(d, d) < 1e-10f && std::abs(std::abs(glm::dot(a.Rotation, b.Rotation)) - 1.0f) < 1e-6f;
        }

        bool SameScale(const Vector3& a, const Vector3& b)
        {
            const Vector3 d = a - b;
            return glm::dot(d, d) < 1e-10f;
        }

        // Number of ancestors: 0 for a root, 2 for a grandchild. `WriteBack` sorts by it.
        int Depth(const Transform& t)
        {
            int depth = 0;
            for (const Transform* p = t.GetParent(); p; p = p->GetParent())
                ++depth;
            return depth;
        }
    }

    PhysicsSystem::PhysicsSystem() : m_world(std::make_unique<PhysicsWorld>(PhysicsLayers::Current()))
    {
        // The callback captures `this`, so it must not outlive the system; the destructor removes
        // it by the stored handle.
        m_stageCallback = Engine::Get().AddStageCallback(FrameStage::PhysicsStep, c_StageOrder, [this] { Step(); });
    }

    PhysicsSystem::~PhysicsSystem()
    {
        // At shutdown the engine may already be gone, and `Engine::Get` is then not to be asked
        // for anything.
        if (Engine::Exists())
            Engine::Get().RemoveStageCallback(m_stageCallback);
    }

    PhysicsSystem& PhysicsSystem::Get()
    {
        return Engine::Get().GetSystem<PhysicsSystem>();
    }

    PhysicsSystem* PhysicsSystem::Existing()
    {
        return Engine::Exists() ? Engine::Get().FindSystem<PhysicsSystem>() : nullptr;
    }

    // Pending components are built first so that their ids are there for the caller. Transforms
    // moved since the last step are not followed here; `SyncForQueries` does that for static
    // colliders.
    PhysicsWorld& PhysicsSystem::GetWorld()
    {
        BuildPending();
        return *m_world;
    }

    void PhysicsSystem::SyncForQueries()
    {
        BuildPending();
        FollowTransforms(false);
    }

    // The order matters. New components are built before transforms are followed, so their
    // versions are already recorded. Poses are written back before triggers are delivered, so
    // callbacks read transforms as the step left them.
    void PhysicsSystem::Step()
    {
        BuildPending();
        FollowTransforms(true);
        m_world->Step(PhysicsWorld::c_FixedStep);
        WriteBack();
        DeliverTriggers();
    }

    void PhysicsSystem::ReserveForPlay(int moreBodies)
    {
        // With 100 bodies, 150 colliders and 20 more bodies to come, this reserves 120 bodies and
        // 190 colliders, counting two colliders for each extra body. A negative `moreBodies`
        // counts as 0.
        const size_t bodies = m_rigidbodies.size() + static_cast<size_t>(std::max(moreBodies, 0));
        const size_t colliders = m_colliders.size() + 2 * static_cast<size_t>(std::max(moreBodies, 0));
        m_rigidbodies.reserve(bodies);
        m_colliders.reserve(colliders);
        m_staticColliders.reserve(colliders);
        // A static collider gets a world body of its own, so slots are counted for bodies and
        // colliders together: 310 in the example above.
        m_trackedBySlot.reserve(bodies + colliders);
        m_moved.reserve(bodies);
        m_movedScratch.reserve(bodies);
        // A step's trigger events: each body entering or leaving a trigger or two; each trigger's
        // object and body have a few behaviours to tell.
        constexpr size_t c_EventsPerBody = 4;
        constexpr size_t c_Receivers = 16;
        m_triggerCalls.reserve(c_EventsPerBody * bodies);
        m_receivers.reserve(c_Receivers);
    }

    // ---- Registration ----------------------------------------------------------------------

    void PhysicsSystem::Add(Rigidbody& body)
    {
        if (body.m_systemIndex >= 0)
            return;
        // Nothing is created in the world yet; the empty `m_body` is what makes `BuildPending`
        // pick the entry up. Until then the index alone marks the body as registered.
        body.m_systemIndex = static_cast<int>(m_rigidbodies.size());
        m_rigidbodies.push_back(TrackedBody{&body, &body.GetTransform(), &body.GetGameObject()});
        // Room for its colliders from the first time it is switched on (a pooled copy is, as it is
        // made), so that building it again each time it comes back into play allocates nothing.
        constexpr size_t c_ColliderRoom = 4;
        if (body.m_colliders.capacity() < c_ColliderRoom)
            body.m_colliders.reserve(c_ColliderRoom);
        m_pending = true;
    }

    void PhysicsSystem::Remove(Rigidbody& body)
    {
        if (body.m_systemIndex < 0)
            return;
        if (body.m_body)
        {
            // The world takes the body's shapes and joints with it; their components build again,
            // on whatever body they belong to now.
            for (Collider* collider : body.m_colliders)
            {
                // The ids die with the body, so they are dropped here rather than removed one by
                // one. `m_rebuild` forces a fresh shape even if the collider ends up at the same
                // local pose.
                collider->m_attached = nullptr;
                collider->m_body = {};
                collider->m_shape = {};
                collider->m_dirty = true;
                collider->m_rebuild = true;
                m_pending = true;
            }
            for (Joint* joint : m_joints)
            {
                // A joint is matched by the ids recorded when it was built, because its component
                // may point at a different body by now. Clearing `m_joint` is what makes
                // `BuildPending` try it again.
                if (joint->m_joint && (joint->m_bodyA == body.m_body || joint->m_bodyB == body.m_body))
                {
                    joint->m_joint = {};
                    m_jointsPending = true;
                    m_pending = true;
                }
            }
            // The slot must be unmapped while the id is still known. A later body that reuses the
            // slot would otherwise be written back to whatever entry has this index.
            SetTracked(body.m_body, -1);
            m_world->DestroyBody(body.m_body);
            m_rigidbodies[static_cast<size_t>(body.m_systemIndex)].Id = {};
        }
        // `clear` keeps the vector's capacity, so the room reserved in `Add` is still there when
        // the body comes back.
        body.m_colliders.clear();
        body.m_body = {};
        if (body.m_nested)
            --m_nestedBodies;
        body.m_nested = false;
        const auto index = static_cast<size_t>(body.m_systemIndex);
        // The last entry fills the gap, so removal does not shift the rest: taking out index 2 of
        // 5 moves entry 4 to 2. The moved body's index and slot mapping must both follow. If the
        // removed body is itself the last, its id is already empty and `SetTracked` ignores it.
        m_rigidbodies[index] = m_rigidbodies.back();
        m_rigidbodies[index].Body->m_systemIndex = static_cast<int>(index);
        SetTracked(m_rigidbodies[index].Body->m_body, static_cast<int>(index));
        m_rigidbodies.pop_back();
        body.m_systemIndex = -1;
    }

    void PhysicsSystem::Add(Collider& collider)
    {
        if (collider.m_systemIndex >= 0)
            return;
        collider.m_systemIndex = static_cast<int>(m_colliders.size());
        m_colliders.push_back(TrackedCollider{&collider, &collider.GetTransform(), &collider.GetGameObject()});
        // Both flags are needed: `m_dirty` has the collider looked at in the next build, and
        // `m_rebuild` keeps that look from stopping at an unchanged pose and scale.
        collider.m_dirty = true;
        collider.m_rebuild = true;
        m_pending = true;
        m_staticListStale = true;
    }

    void PhysicsSystem::Remove(Collider& collider)
    {
        if (collider.m_systemIndex < 0)
            return;
        // Takes the shape, or the collider's own static body, out of the world and unlists the
        // collider from the body it was attached to.
        ClearCollider(collider);
        const auto index = static_cast<size_t>(collider.m_systemIndex);
        m_colliders[index] = m_colliders.back();
        m_colliders[index].C->m_systemIndex = static_cast<int>(index);
        m_colliders.pop_back();
        collider.m_systemIndex = -1;
        // `m_staticColliders` holds positions in `m_colliders`, and the swap above may have
        // changed one of them.
        m_staticListStale = true;
    }

    // For changes that pose and scale do not show, such as a new shape size or material; the shape
    // is replaced even when it sits in the same place.
    void PhysicsSystem::MarkDirty(Collider& collider)
    {
        collider.m_dirty = true;
        collider.m_rebuild = true;
        m_pending = true;
    }

    void PhysicsSystem::Add(Joint& joint)
    {
        if (joint.m_systemIndex >= 0)
            return;
        joint.m_systemIndex = static_cast<int>(m_joints.size());
        m_joints.push_back(&joint);
        m_jointsPending = true;
        m_pending = true;
    }

    void PhysicsSystem::Remove(Joint& joint)
    {
        if (joint.m_systemIndex < 0)
            return;
        ClearJoint(joint);
        const auto index = static_cast<size_t>(joint.m_systemIndex);
        // Same swap with the last entry as for bodies and colliders; `m_systemIndex` of the moved
        // joint must match its new place.
        m_joints[index] = m_joints.back();
        m_joints[index]->m_systemIndex = static_cast<int>(index);
        m_joints.pop_back();
        joint.m_systemIndex = -1;
    }

    void PhysicsSystem::MarkDirty(Joint& joint)
    {
        // `BuildPending` builds joints whose `m_joint` is empty, so the old joint has to go now
        // for a new one to be made.
        ClearJoint(joint);
        m_jointsPending = true;
        m_pending = true;
    }

    // ---- Building --------------------------------------------------------------------------

    void PhysicsSystem::BuildPending()
    {
        if (!m_pending)
            return;
        // Cleared before the work, so a request raised while building is kept for the next call
        // instead of being wiped at the end.
        m_pending = false;
        // Bodies first, so colliders find the body they belong to; joints last, once both ends are in.
        for (size_t i = 0; i < m_rigidbodies.size(); ++i)
            if (!m_rigidbodies[i].Body->m_body)
                BuildBody(*m_rigidbodies[i].Body);
        for (size_t i = 0; i < m_colliders.size(); ++i)
            if (m_colliders[i].C->m_dirty)
                BuildCollider(*m_colliders[i].C);
        if (m_jointsPending)
        {
            // A joint that cannot be built yet is not retried on every call. `BuildBody` raises
            // the flag again when a body arrives that it may have been waiting for.
            m_jointsPending = false;
            for (size_t i = 0; i < m_joints.size(); ++i)
                if (!m_joints[i]->m_joint)
                    BuildJoint(*m_joints[i]);
        }
    }

    void PhysicsSystem::BuildBody(Rigidbody& body)
    {
        const Transform& t = body.GetTransform();
        BodyDesc desc;
        desc.Pose = PoseOf(t);
        desc.Mass = body.m_mass;
        desc.Kinematic = body.m_isKinematic;
        desc.UseGravity = body.m_useGravity;
        desc.LinearDamping = Rigidbody::DampingFromDrag(body.m_drag);
        desc.AngularDamping = Rigidbody::DampingFromDrag(body.m_angularDrag);
        desc.Layer = body.GetGameObject().GetLayer();
        desc.UserData = &body;
        body.m_body = m_world->CreateBody(desc);
        TrackedBody& tracked = m_rigidbodies[static_cast<size_t>(body.m_systemIndex)];
        // Records the version the pose was read at, so that the next `FollowTransforms` does not
        // take the new body for a moved one.
        tracked.Seen = t.Version();
        tracked.Layer = desc.Layer;
        // `BuildCollider` sets this again when a collider from another object attaches.
        tracked.CarriesOthers = false;
        tracked.Id = body.m_body;
        SetTracked(body.m_body, body.m_systemIndex);
        body.m_depth = Depth(t);
        body.m_nested = false;
        // A body counts as nested when some ancestor has a registered `Rigidbody`, built or not.
        // The running count lets `WriteBack` skip sorting when there is no nesting.
        for (const Transform* p = t.GetParent(); p && !body.m_nested; p = p->GetParent())
            if (const Rigidbody* above = p->GetGameObject().GetComponent<Rigidbody>(); above && above->m_systemIndex >= 0)
                body.m_nested = true;
        if (body.m_nested)
            ++m_nestedBodies;

        // Colliders at and below it may belong to it now rather than to a body above or a static one.
        m_scratchColliders.clear();
        body.GetGameObject().GetComponentsInChildren<Collider>(m_scratchColliders);
        // Only `m_dirty` is set, not `m_rebuild`: a collider that still belongs to the same body
        // at the same place keeps its shape. The collider pass of `BuildPending` runs after this
        // one, so the change takes effect in the same call.
        for (Collider* collider : m_scratchColliders)
            if (collider->m_systemIndex >= 0)
                collider->m_dirty = true;
        // Joints on either end of this body may have been waiting for it.
        m_jointsPending = true;
    }

    // Walks from the collider's own object upwards and takes the first body that is registered and
    // built. A body that is switched off is passed over, so the collider goes to the next one
    // above, or becomes static when there is none.
    Rigidbody* PhysicsSystem::NearestBody(const Collider& collider) const
    {
        for (const Transform* t = &collider.GetTransform(); t; t = t->GetParent())
            if (Rigidbody* body = t->GetGameObject().GetComponent<Rigidbody>(); body && body->m_systemIndex >= 0 && body->m_body)
                return body;
        return nullptr;
    }

    void PhysicsSystem::BuildCollider(Collider& collider)
    {
        // Cleared before any of the early returns, so a collider that cannot be built is tried
        // again only after something marks it dirty.
        collider.m_dirty = false;
        const Transform& t = collider.GetTransform();
        Rigidbody* body = NearestBody(collider);
        // The shape is placed relative to its body. With an unrotated body at (10, 0, 0) and the
        // shape's centre at (10, 2, 0), `local` is (0, 2, 0). A static collider uses its own
        // transform as the body pose, so moving the object leaves `local` unchanged.
        const PhysicsPose shapePose{collider.WorldCenter(), t.GetRotation()};
        const PhysicsPose bodyPose = body ? PoseOf(body->GetTransform()) : PoseOf(t);
        const PhysicsPose local = Inverse(bodyPose) * shapePose;
        const Vector3 scale = t.GetLossyScale();
        TrackedCollider& tracked = m_colliders[static_cast<size_t>(collider.m_systemIndex)];
        tracked.Seen = t.Version();
        tracked.Layer = collider.GetGameObject().GetLayer();
        // Holds for the case where the shape is kept; a rebuild resets it below and sets it again
        // once the shape is attached.
        tracked.RidesBody = body && collider.m_attached == body && &body->GetGameObject() == &collider.GetGameObject();
        const bool built = collider.m_shape || collider.m_ownsBody;
        // Nothing relevant changed, so the existing shape stays. For a static collider `body` and
        // `m_attached` are both null and compare equal.
        if (built && !collider.m_rebuild && body == collider.m_attached && SamePose(local, collider.m_builtLocal)
            && SameScale(scale, collider.m_builtScale))
            return;

        ClearCollider(collider);
        tracked.RidesBody = false;
        collider.m_rebuild = false;
        ColliderDesc desc;
        // Shapes get positive scale factors: a mirrored object with scale (-2, 1, 1) is described
        // with (2, 1, 1).
        if (!collider.DescribeShape(desc, glm::abs(scale)))
            return;
        // Static meshes and trigger meshes pass; this refuses a solid mesh that would belong to a
        // body. The old shape was already cleared above, so the collider is left without one.
        if (desc.Type == ShapeType::Mesh && body && !collider.m_isTrigger)
        {
            Log::Warning("[Physics] MeshCollider on \"" + collider.GetGameObject().GetName()
                + "\": a solid mesh cannot move with the Rigidbody on \"" + body->GetGameObject().GetName()
                + "\"; it stays out of the world");
            return;
        }
        desc.LocalPose = local;
        desc.IsTrigger = collider.m_isTrigger;
        desc.UserData = &collider;
        // These are what later checks compare against: the early return above, and the rescale
        // tests in `FollowTransforms` and `FollowCollider`, which is why the signed scale is kept.
        collider.m_builtLocal = local;
        collider.m_builtScale = scale;

        if (body)
        {
            // Has to be worked out before the collider joins the body's list, where it would find
            // itself. Triggers do not count, so a solid collider added after two triggers is still
            // the first.
            const bool firstSolid = !collider.m_isTrigger
                && std::none_of(body->m_colliders.begin(), body->m_colliders.end(),
                    [](const Collider* c) { return !c->m_isTrigger; });
            collider.m_shape = m_world->AddCollider(body->m_body, desc);
            if (!collider.m_shape)
                return;
            collider.m_body = body->m_body;
            collider.m_attached = body;
            body->m_colliders.push_back(&collider);
            // A collider on the body's own object moves with it and is skipped by
            // `FollowCollider`. One on a child object can move by itself, so the body is marked as
            // carrying others.
            tracked.RidesBody = &body->GetGameObject() == &collider.GetGameObject();
            if (!tracked.RidesBody)
                m_rigidbodies[static_cast<size_t>(body->m_systemIndex)].CarriesOthers = true;
            // A body's surface is that of its first solid collider.
            if (firstSolid)
                m_world->SetSurface(body->m_body, collider.m_friction, collider.m_bounciness);
            return;
        }

        BodyDesc staticDesc;
        // With no body above, the collider gets a static body, marked by mass 0, on the layer of
        // its own object. A collider attached to a `Rigidbody` uses that body's layer instead.
        staticDesc.Pose = bodyPose;
        staticDesc.Mass = 0.0f;
        staticDesc.Layer = tracked.Layer;
        staticDesc.Friction = collider.m_friction;
        staticDesc.Restitution = collider.m_bounciness;
        const BodyId own = m_world->CreateBody(staticDesc);
        const ColliderId shape = own ? m_world->AddCollider(own, desc) : ColliderId{};
        if (!shape)
        {
            // A static body whose shape was refused would stay in the world with nothing referring
            // to it.
            if (own)
                m_world->DestroyBody(own);
            return;
        }
        collider.m_body = own;
        collider.m_shape = shape;
        // From here on the collider is responsible for the body: `ClearCollider` destroys it, and
        // `FollowCollider` moves it and updates its layer.
        collider.m_ownsBody = true;
        m_staticListStale = true;
    }

    void PhysicsSystem::ClearCollider(Collider& collider)
    {
        // Destroying an owned body takes its shape along, so one call is enough. The liveness
        // tests cover ids whose object has already gone from the world.
        if (collider.m_ownsBody)
        {
            if (m_world->IsAlive(collider.m_body))
                m_world->DestroyBody(collider.m_body);
        }
        else if (collider.m_shape && m_world->IsAlive(collider.m_shape))
            m_world->RemoveCollider(collider.m_shape);
        // The body's list holds plain pointers, so the collider must leave it before it is removed
        // or attached elsewhere.
        if (Rigidbody* body = collider.m_attached)
        {
            auto& list = body->m_colliders;
            list.erase(std::remove(list.begin(), list.end(), &collider), list.end());
        }
        collider.m_attached = nullptr;
        collider.m_body = {};
        collider.m_shape = {};
        collider.m_ownsBody = false;
        m_staticListStale = true;
    }

    BodyId PhysicsSystem::WorldAnchor()
    {
        // Created when the first joint without a connected body needs it, then shared by later
        // ones.
        if (!m_worldAnchor)
        {
            // A static body without shapes at the origin stands for the fixed world.
            BodyDesc desc;
            desc.Mass = 0.0f;
            m_worldAnchor = m_world->CreateBody(desc);
        }
        return m_worldAnchor;
    }

    void PhysicsSystem::BuildJoint(Joint& joint)
    {
        Rigidbody* own = joint.GetComponent<Rigidbody>();
        if (!own || own->m_systemIndex < 0)
        {
            // Warns once per joint, since the build is attempted again each time joints are
            // pending. A body that exists but is not registered gives no warning; the joint just
            // waits.
            if (!own && !joint.m_warnedNoBody)
            {
                Log::Warning("[Physics] Joint on \"" + joint.GetGameObject().GetName()
                    + "\" needs a Rigidbody on the same object");
                joint.m_warnedNoBody = true;
            }
            return;
        }
        Rigidbody* connected = joint.m_connectedBody.Get();
        // Either end may still be on its way into the world; the joint waits for it.
        if (!own->m_body || (connected && (connected->m_systemIndex < 0 || !connected->m_body)))
            return;
        if (connected == own)
        {
            Log::Warning("[Physics] Joint on \"" + joint.GetGameObject().GetName() + "\" is connected to its own body");
            return;
        }
        const Transform& t = joint.GetTransform();
        const PhysicsPose ownPose = PoseOf(t);
        const PhysicsPose frameB = joint.GetLocalFrame();
        // Without a connected body the identity pose is used, which matches the world anchor at
        // the origin. Example without rotations: own body at (3, 0, 0), connected body at (1, 0,
        // 0) and local frame at (0, 1, 0) give `frameA` at (2, 1, 0), or (3, 1, 0) when joined to
        // the world.
        const PhysicsPose connectedPose = connected ? PoseOf(connected->GetTransform()) : PhysicsPose{};
        // The bodies' placement now is the joint's rest pose.
        const PhysicsPose frameA = Inverse(connectedPose) * ownPose * frameB;
        const BodyId a = connected ? connected->m_body : WorldAnchor();
        joint.m_joint = joint.CreateIn(*m_world, a, own->m_body, frameA, frameB);
        // Kept so that `Remove` for a body can tell which joints went with it. Side A is the
        // connected body or the anchor, side B the joint's own.
        joint.m_bodyA = a;
        joint.m_bodyB = own->m_body;
    }

    void PhysicsSystem::ClearJoint(Joint& joint)
    {
        // The joint may have gone already together with one of its bodies, so it is destroyed only
        // while the world still knows it.
        if (joint.m_joint && m_world->IsAlive(joint.m_joint))
            m_world->DestroyJoint(joint.m_joint);
        joint.m_joint = {};
        joint.m_bodyA = {};
        joint.m_bodyB = {};
    }

    // ---- The step --------------------------------------------------------------------------

    void PhysicsSystem::FollowTransforms(bool includeBodies)
    {
        // Layers change rarely: while no object anywhere changed one, the objects stay unread.
        const std::uint64_t layerChanges = GameObject::LayerChanges();
        // Bodies and static colliders remember the layer counter separately. A query does not
        // visit bodies, so it must not advance their counter, or the next step would miss a body's
        // layer change.
        const bool followBodyLayers = includeBodies && layerChanges != m_bodyLayersSeenAt;
        const bool followStaticLayers = layerChanges != m_staticLayersSeenAt;
        if (includeBodies)
            m_bodyLayersSeenAt = layerChanges;
        m_staticLayersSeenAt = layerChanges;
        if (includeBodies)
        {
            for (TrackedBody& tracked : m_rigidbodies)
            {
                if (!tracked.Id)
                    continue;
                const Transform& t = *tracked.T;
                // `WriteBack` records the version after its own writes, so a difference here means
                // a change from outside the simulation, and the transform's pose replaces the
                // simulated one.
                if (t.Version() != tracked.Seen)
                {
                    Rigidbody& body = *tracked.Body;
                    tracked.Seen = t.Version();
                    if (body.m_isKinematic)
                        m_world->MoveKinematic(body.m_body, PoseOf(t));
                    else
                        m_world->SetPose(body.m_body, PoseOf(t));
                    // Colliders on the body's own object move with it; only a new scale changes them.
                    const Vector3 scale = t.GetLossyScale();
                    // `FollowCollider` skips colliders that ride their body, so their rescaling
                    // has to be noticed here.
                    for (Collider* collider : body.m_colliders)
                        if (m_colliders[static_cast<size_t>(collider->m_systemIndex)].RidesBody
                            && !SameScale(scale, collider->m_builtScale))
                            MarkDirty(*collider);
                }
                if (!followBodyLayers)
                    continue;
                if (const int layer = tracked.Object->GetLayer(); layer != tracked.Layer)
                {
                    tracked.Layer = layer;
                    m_world->SetLayer(tracked.Id, layer);
                }
            }
        }
        // Between steps only static colliders can have been moved without the world knowing: a
        // query walks those alone, so its cost does not grow with the bodies in the scene.
        if (!includeBodies)
        {
            // Rebuilt only when a collider was added, removed, cleared or given its own body, so a
            // run of queries reuses the list.
            if (m_staticListStale)
            {
                m_staticListStale = false;
                m_staticColliders.clear();
                for (size_t i = 0; i < m_colliders.size(); ++i)
                    if (m_colliders[i].C->m_ownsBody)
                        m_staticColliders.push_back(static_cast<int>(i));
            }
            for (const int index : m_staticColliders)
                FollowCollider(m_colliders[static_cast<size_t>(index)], false, followStaticLayers);
        }
        else
            for (TrackedCollider& tracked : m_colliders)
                FollowCollider(tracked, true, followStaticLayers);
        // Colliders marked dirty in the loops above are built now, so the coming step or query
        // already sees them in their new place.
        BuildPending();
    }

    void PhysicsSystem::FollowCollider(TrackedCollider& tracked, bool includeBodies, bool followStaticLayers)
    {
        if (tracked.RidesBody)
            return;
        Collider& collider = *tracked.C;
        // A dirty collider is about to be examined by `BuildPending` anyway. During a query,
        // colliders attached to bodies stay where the last step left them.
        if (collider.m_dirty || (!includeBodies && !collider.m_ownsBody))
            return;
        const Transform& t = *tracked.T;
        if (t.Version() != tracked.Seen)
        {
            tracked.Seen = t.Version();
            // A plain move just sets the static body's pose. `NearestBody` must also find nothing,
            // because re-parenting under a body changes the version too and needs a new
            // attachment.
            if (collider.m_ownsBody && SameScale(t.GetLossyScale(), collider.m_builtScale) && !NearestBody(collider))
                m_world->SetPose(collider.m_body, PoseOf(t));
            else
            {
                // Re-parented, rescaled or moved on its body: look again, rebuild if needed.
                collider.m_dirty = true;
                m_pending = true;
            }
        }
        // Attached colliders are left out because their layer is that of the body, which
        // `FollowTransforms` handles.
        if (collider.m_ownsBody && followStaticLayers)
            if (const int layer = tracked.Object->GetLayer(); layer != tracked.Layer)
            {
                tracked.Layer = layer;
                m_world->SetLayer(collider.m_body, layer);
            }
    }

    // Brings one body up to date with its transform at once, without waiting for the next step.
    // Does nothing for a body that is not built or whose transform has not changed, and records
    // the version so the step does not apply the same move again.
    void PhysicsSystem::PullPose(Rigidbody& body)
    {
        if (body.m_systemIndex < 0 || !body.m_body)
            return;
        TrackedBody& tracked = m_rigidbodies[static_cast<size_t>(body.m_systemIndex)];
        if (tracked.T->Version() == tracked.Seen)
            return;
        tracked.Seen = tracked.T->Version();
        m_world->SetPose(body.m_body, PoseOf(*tracked.T));
    }

    void PhysicsSystem::SetTracked(BodyId body, int index)
    {
        // An empty id has index 0xFFFFFFFF; adding 1 to it for the resize below would wrap round
        // to 0.
        if (!body)
            return;
        // New slots start at -1, meaning no tracked body. With 4 slots and a body in slot 6 the
        // table grows to 7, and slots 4 and 5 stay at -1.
        if (body.Index >= m_trackedBySlot.size())
            m_trackedBySlot.resize(body.Index + 1, -1);
        m_trackedBySlot[body.Index] = index;
    }

    void PhysicsSystem::WriteBack()
    {
        m_moved.clear();
        for (const MovedBody& moved : m_world->MovedPoses())
        {
            // Bodies that are not a `Rigidbody`, such as those of static colliders, are not
            // entered in the slot table and are passed over here.
            const int index = moved.Body.Index < m_trackedBySlot.size() ? m_trackedBySlot[moved.Body.Index] : -1;
            // Stores a pointer into the world's list of moved poses, so that list must not change
            // before this method is done with `m_moved`.
            if (index >= 0)
                m_moved.emplace_back(index, &moved);
        }
        // A body below another moving body is written after it, so that it lands where it is.
        if (m_nestedBodies > 0)
            StableSort(m_moved, m_movedScratch, [this](const auto& a, const auto& b) {
                // Ascending depth puts a body at depth 0 before one at depth 2 beneath it. In the
                // opposite order, writing the upper body would carry the lower one away from the
                // pose it was just given.
                return m_rigidbodies[static_cast<size_t>(a.first)].Body->m_depth
                    < m_rigidbodies[static_cast<size_t>(b.first)].Body->m_depth;
            });
        WorldPoseWriter writer;
        // The transforms lie all over the heap and the step has pushed them out of the cache:
        // asking for a few ahead lets their loads overlap instead of queueing behind each other.
        constexpr size_t c_Ahead = 8;
        for (size_t i = 0; i < m_moved.size(); ++i)
        {
            // The last 8 entries have nothing that far ahead to prefetch.
            if (i + c_Ahead < m_moved.size())
                Transform::Prefetch(m_rigidbodies[static_cast<size_t>(m_moved[i + c_Ahead].first)].T);
            const MovedBody& moved = *m_moved[i].second;
            writer.Write(*m_rigidbodies[static_cast<size_t>(m_moved[i].first)].T, moved.Pose.Position, moved.Pose.Rotation);
        }
        // Only once every write is done: a later write may move what an earlier one left.
        for (const auto& [index, moved] : m_moved)
        {
            TrackedBody& tracked = m_rigidbodies[static_cast<size_t>(index)];
            // Marks the new transform as seen, so that the next step does not take the
            // simulation's own result for an outside move and set the pose again.
            tracked.Seen = tracked.T->Version();
            // Colliders on child objects were moved along with the body. Taking over their new
            // versions keeps `FollowCollider` from marking them dirty after each step in which the
            // body moved.
            if (tracked.CarriesOthers)
                for (Collider* collider : tracked.Body->m_colliders)
                    if (TrackedCollider& shape = m_colliders[static_cast<size_t>(collider->m_systemIndex)]; !shape.RidesBody)
                        shape.Seen = shape.T->Version();
        }
    }

    void PhysicsSystem::DeliverTriggers()
    {
        const std::vector<TriggerEvent>& events = m_world->TriggerEvents();
        if (events.empty())
            return;
        // A callback may switch off or destroy any collider, so each is held by a handle.
        m_triggerCalls.clear();
        // The user data was set from a `Collider&` in `BuildCollider`, so the cast back is to
        // exactly that type. Copying the events first also means callbacks that change the world
        // do not disturb this loop.
        for (const TriggerEvent& e : events)
            m_triggerCalls.push_back(TriggerCall{e.Kind == TriggerEventKind::Enter,
                Ref<Collider>(static_cast<Collider*>(e.TriggerUserData)),
                Ref<Collider>(static_cast<Collider*>(e.OtherUserData))});
        for (const TriggerCall& call : m_triggerCalls)
        {
            Collider* trigger = call.Trigger.Get();
            // Either collider may have been destroyed by a callback for an earlier event in the
            // same step; such a call is dropped.
            if (!trigger || !call.Other)
                continue;
            // Receivers are gathered before any is called, because a callback may add or remove
            // components of the lists walked here.
            m_receivers.clear();
            GameObject& own = trigger->GetGameObject();
            for (const auto& component : own.Components())
                if (auto* behaviour = dynamic_cast<Behaviour*>(component.get()))
                    m_receivers.emplace_back(behaviour);
            // When the trigger sits on a child object, the object carrying the body is told as
            // well. If both are the same object this is skipped, or its behaviours would be called
            // twice.
            if (Rigidbody* body = trigger->m_attached; body && &body->GetGameObject() != &own)
                for (const auto& component : body->GetGameObject().Components())
                    if (auto* behaviour = dynamic_cast<Behaviour*>(component.get()))
                        m_receivers.emplace_back(behaviour);
            for (const Ref<Behaviour>& receiver : m_receivers)
            {
                // Looked up again for each receiver, since the one before may have destroyed this
                // behaviour or the other collider. A behaviour switched off by then gets neither
                // enter nor exit.
                Behaviour* behaviour = receiver.Get();
                Collider* other = call.Other.Get();
                if (!behaviour || !other || !behaviour->IsActiveAndEnabled())
                    continue;
                if (call.Enter)
                    behaviour->OnTriggerEnter(*other);
                else
                    behaviour->OnTriggerExit(*other);
            }
        }
    }
}
