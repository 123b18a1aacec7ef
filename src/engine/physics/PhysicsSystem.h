#pragma once

#include "engine/physics/PhysicsHandle.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Engine.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace engine
{
    class Behaviour;
    class Collider;
    class GameObject;
    class Joint;
    class Rigidbody;
    class Transform;

    /// The scene's side of the physics server: one `PhysicsWorld` per engine, kept in step with the
    /// `Rigidbody`, `Collider` and `Joint` components of the running scene.
    ///
    /// Each fixed step (the engine's physics stage, after every `FixedUpdate`) it builds what was
    /// switched on since the last step, carries kinematic bodies to their transforms and puts
    /// bodies whose transform was moved by hand where it now stands, steps the world by 0.02 s,
    /// writes the new poses of the bodies that moved back to their transforms, and sends what
    /// entered and left each trigger to `OnTriggerEnter`/`OnTriggerExit` of the active behaviours on
    /// the trigger's object (and on its rigid body's object, when that is another one). Components
    /// switched off leave the world at once.
    ///
    /// Queries (`Physics`) first build pending components and follow static colliders moved since;
    /// bodies are where the last step left them. The world's layers are `PhysicsLayers::Current()`,
    /// as loaded by `LoadPhysicsLayers`. Everything runs on the main thread, in an order fixed by
    /// the order components were switched on and off, so the same scene gives the same steps.
    class PhysicsSystem final : public EngineSystem
    {
    public:
        /// Order of the step in the engine's physics stage; systems that drive bodies before the
        /// step hook in below it. [Default: 0]
        static constexpr int c_StageOrder = 0;

        PhysicsSystem();
        ~PhysicsSystem() override;

        /// The running engine's system, made on first use.
        static PhysicsSystem& Get();
        /// The system if the running engine has one, without making it.
        static PhysicsSystem* Existing();

        /// The world, with pending components built.
        PhysicsWorld& GetWorld();
        /// Builds pending components and follows static colliders moved since the last step.
        void SyncForQueries();
        /// One fixed step; the engine's physics stage calls it.
        void Step();
        /// Room in the step's own lists for `moreBodies` bodies and twice as many colliders to come
        /// besides those there now, so that a step allocates nothing.
        void ReserveForPlay(int moreBodies);

        /// Components in the world (built or pending).
        int RigidbodyCount() const { return static_cast<int>(m_rigidbodies.size()); }
        int ColliderCount() const { return static_cast<int>(m_colliders.size()); }
        int JointCount() const { return static_cast<int>(m_joints.size()); }

    private:
        friend class Collider;
        friend class Joint;
        friend class Rigidbody;

        void Add(Rigidbody& body);
        void Remove(Rigidbody& body);
        void Add(Collider& collider);
        void Remove(Collider& collider);
        void MarkDirty(Collider& collider);
        void Add(Joint& joint);
        void Remove(Joint& joint);
        void MarkDirty(Joint& joint);

        void BuildPending();
        void BuildBody(Rigidbody& body);
        void BuildCollider(Collider& collider);
        Rigidbody* NearestBody(const Collider& collider) const;
        void ClearCollider(Collider& collider);
        void BuildJoint(Joint& joint);
        void ClearJoint(Joint& joint);
        void FollowTransforms(bool includeBodies);
        /// Puts a body where its transform was moved to since the last step, at once.
        void PullPose(Rigidbody& body);
        void WriteBack();
        void DeliverTriggers();
        void SetTracked(BodyId body, int index);
        BodyId WorldAnchor();

        std::unique_ptr<PhysicsWorld> m_world;
        int m_stageCallback = 0;
        // What the step looks at every time, packed together: each component with its transform
        // and what the transform was when the world last followed it.
        struct TrackedBody
        {
            Rigidbody* Body = nullptr;
            Transform* T = nullptr;
            GameObject* Object = nullptr;
            BodyId Id;
            std::uint32_t Seen = 0;
            int Layer = 0;
            /// Some collider of its body sits on another object, whose transform the body moves.
            bool CarriesOthers = false;
        };
        struct TrackedCollider
        {
            Collider* C = nullptr;
            Transform* T = nullptr;
            GameObject* Object = nullptr;
            std::uint32_t Seen = 0;
            int Layer = 0;
            /// On its rigid body's own object: it moves with the body and has nothing to follow.
            bool RidesBody = false;
        };
        /// Follows one collider's transform and, when asked, its static body's layer.
        void FollowCollider(TrackedCollider& tracked, bool includeBodies, bool followStaticLayers);
        std::vector<TrackedBody> m_rigidbodies;
        std::vector<TrackedCollider> m_colliders;
        // Indices into m_colliders of the colliders with a static body of their own, for queries;
        // made again after colliders come, go or change what they are built as.
        std::vector<int> m_staticColliders;
        bool m_staticListStale = true;
        // Index into m_rigidbodies of each world body slot, -1 for bodies that are not one's.
        std::vector<int> m_trackedBySlot;
        std::vector<Joint*> m_joints;
        bool m_pending = false;
        bool m_jointsPending = false;
        /// `GameObject::LayerChanges()` when the layers of the bodies, and of the static colliders,
        /// were last followed (queries follow only the latter).
        std::uint64_t m_bodyLayersSeenAt = ~std::uint64_t{0};
        std::uint64_t m_staticLayersSeenAt = ~std::uint64_t{0};
        int m_nestedBodies = 0;
        BodyId m_worldAnchor;

        // Scratch reused every step.
        std::vector<std::pair<int, const MovedBody*>> m_moved;
        std::vector<std::pair<int, const MovedBody*>> m_movedScratch;
        std::vector<Collider*> m_scratchColliders;
        struct TriggerCall
        {
            bool Enter = true;
            Ref<Collider> Trigger;
            Ref<Collider> Other;
        };
        std::vector<TriggerCall> m_triggerCalls;
        std::vector<Ref<Behaviour>> m_receivers;
    };
}
