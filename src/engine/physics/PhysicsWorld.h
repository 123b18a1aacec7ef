#pragma once

#include "engine/physics/BodyDesc.h"
#include "engine/physics/ColliderDesc.h"
#include "engine/physics/ConeTwistJointDesc.h"
#include "engine/physics/HingeJointDesc.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/MovedBody.h"
#include "engine/physics/OverlapHit.h"
#include "engine/physics/PhysicsHandle.h"
#include "engine/physics/PhysicsLayers.h"
#include "engine/physics/PhysicsPose.h"
#include "engine/physics/QueryTriggerInteraction.h"
#include "engine/physics/PhysicsHit.h"
#include "engine/physics/TriggerEvent.h"

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

namespace engine
{
    /// The physics server: one Bullet world behind opaque ids, one per engine instance.
    ///
    /// Conventions. World space, metres, seconds, kilograms; left-handed, y up, +z forward (the
    /// physics does not depend on handedness). Angles at the interface are degrees, angular
    /// velocities radians per second. The caller owns the clock: `Step(0.02f)` runs exactly one
    /// simulation step of that length, without interpolation. Between steps, kinematic bodies are
    /// given the pose they must reach by the end of the next step (`MoveKinematic`); after a step,
    /// `MovedBodies()` lists the dynamic bodies that were simulated and `TriggerEvents()` what
    /// entered and left each trigger. Everything that reports several things reports them in a
    /// fixed order, so the same calls in the same order give the same results.
    ///
    /// Ids of destroyed objects are stale: any call with one but `IsAlive` logs a warning and does
    /// nothing (or returns a neutral value). Main thread only.
    class PhysicsWorld
    {
    public:
        /// Gravity of a new world. [Units: m/s²] [Default: (0, -9.81, 0)]
        static constexpr glm::vec3 c_DefaultGravity{0.0f, -9.81f, 0.0f};
        /// The game's fixed step. [Units: s] [Default: 0.02]
        static constexpr float c_FixedStep = 0.02f;
        /// Longest ray or sweep; longer ones are cut to it. [Units: m] [Default: 100000]
        static constexpr float c_MaxQueryDistance = 100000.0f;

        /// A world using a copy of the given layer table (by default the current one).
        explicit PhysicsWorld(const PhysicsLayers& layers = PhysicsLayers::Current());
        ~PhysicsWorld();
        PhysicsWorld(const PhysicsWorld&) = delete;
        PhysicsWorld& operator=(const PhysicsWorld&) = delete;

        // ---- World -------------------------------------------------------------------------

        /// Runs one simulation step of `dt` seconds, then gathers moved bodies and trigger events.
        void Step(float dt);
        /// Number of steps run so far.
        std::uint64_t StepCount() const;
        void SetGravity(glm::vec3 gravity);
        glm::vec3 GetGravity() const;
        /// Replaces the layer table; every object's collision filter follows the new matrix.
        void SetLayers(const PhysicsLayers& layers);
        const PhysicsLayers& GetLayers() const;
        /// Whether queries that follow the global setting see triggers. [Default: true]
        void SetQueriesHitTriggers(bool hitTriggers);
        /// Gives the simulation's working lists (the solver's, the island search's, the pair table,
        /// the triggers' contents, the queries') room for what the world holds now and for
        /// `moreBodies` bodies still to come, so that play within that allocates nothing. Past it,
        /// the lists grow as they always did.
        void Reserve(int moreBodies);
        bool GetQueriesHitTriggers() const;

        // ---- Bodies ------------------------------------------------------------------------

        /// Creates a body without shapes; add them with `AddCollider`.
        BodyId CreateBody(const BodyDesc& desc);
        /// Destroys a body with its colliders and every joint attached to it.
        void DestroyBody(BodyId body);
        bool IsAlive(BodyId body) const;
        BodyType GetBodyType(BodyId body) const;

        /// Switches a dynamic body to kinematic or back; static bodies stay static.
        void SetKinematic(BodyId body, bool kinematic);
        bool IsKinematic(BodyId body) const;
        /// Mass of a dynamic or kinematic body; must be above 0. [Units: kg]
        void SetMass(BodyId body, float mass);
        float GetMass(BodyId body) const;
        void SetUseGravity(BodyId body, bool useGravity);
        bool GetUseGravity(BodyId body) const;
        /// Shares of linear and angular velocity lost per second. [Range: 0..1]
        void SetDamping(BodyId body, float linearDamping, float angularDamping);
        /// Friction and bounciness of every surface of the body. [Range: bounciness 0..1]
        void SetSurface(BodyId body, float friction, float restitution);
        void SetLayer(BodyId body, int layer);
        int GetLayer(BodyId body) const;
        void SetBodyUserData(BodyId body, void* userData);
        void* GetBodyUserData(BodyId body) const;
        /// A disabled body leaves the simulation and every query, with its colliders and joints.
        void SetBodyEnabled(BodyId body, bool enabled);
        bool IsBodyEnabled(BodyId body) const;

        /// World pose of the body's origin.
        PhysicsPose GetPose(BodyId body) const;
        /// Puts a body at a pose at once, without sweeping the way there (a teleport).
        void SetPose(BodyId body, const PhysicsPose& pose);
        /// Where a kinematic body must be at the end of the next step; the step moves it there with
        /// the matching velocity, so contacts push what is in the way. Any other body is put there
        /// at once, as by `SetPose`.
        void MoveKinematic(BodyId body, const PhysicsPose& pose);

        /// Velocity of the centre of mass. [Units: m/s]
        glm::vec3 GetLinearVelocity(BodyId body) const;
        /// Sets a dynamic body's velocity and wakes it; no effect on other bodies.
        void SetLinearVelocity(BodyId body, glm::vec3 velocity);
        /// [Units: rad/s]
        glm::vec3 GetAngularVelocity(BodyId body) const;
        /// Sets a dynamic body's angular velocity and wakes it; no effect on other bodies.
        void SetAngularVelocity(BodyId body, glm::vec3 angularVelocity);

        /// Both velocities at once. [Units: m/s, rad/s]
        void GetVelocities(BodyId body, glm::vec3& linear, glm::vec3& angular) const;
        /// Sets both velocities of a dynamic body and wakes it, as the two setters would.
        void SetVelocities(BodyId body, glm::vec3 linear, glm::vec3 angular);

        /// Instantaneous impulse at the centre of mass: velocity changes by impulse / mass at once.
        /// Dynamic bodies only; wakes the body. [Units: N·s]
        void AddImpulse(BodyId body, glm::vec3 impulse);
        /// Instantaneous impulse at a world point, which also turns the body. [Units: N·s]
        void AddImpulseAtPoint(BodyId body, glm::vec3 impulse, glm::vec3 worldPoint);
        /// Force at the centre of mass, acting through the next step. [Units: N]
        void AddForce(BodyId body, glm::vec3 force);
        /// Force at a world point, acting through the next step. [Units: N]
        void AddForceAtPoint(BodyId body, glm::vec3 force, glm::vec3 worldPoint);
        /// Torque acting through the next step. [Units: N·m]
        void AddTorque(BodyId body, glm::vec3 torque);

        /// True while a dynamic body sleeps (it rests and costs almost nothing).
        bool IsSleeping(BodyId body) const;
        /// Wakes a sleeping dynamic body.
        void WakeUp(BodyId body);
        /// Puts a dynamic body to sleep at once.
        void Sleep(BodyId body);

        /// Dynamic bodies simulated by the last step (awake ones), in id order.
        const std::vector<BodyId>& MovedBodies() const;
        /// The same bodies with their user data and new poses, for writing them back in one pass.
        const std::vector<MovedBody>& MovedPoses() const;
        /// Number of live bodies.
        int BodyCount() const;
        /// Number of dynamic bodies that are awake.
        int AwakeBodyCount() const;

        // ---- Colliders ---------------------------------------------------------------------

        /// Adds a shape to a body; an invalid id when the settings cannot make one (logged).
        ColliderId AddCollider(BodyId body, const ColliderDesc& desc);
        void RemoveCollider(ColliderId collider);
        bool IsAlive(ColliderId collider) const;
        BodyId GetColliderBody(ColliderId collider) const;
        bool IsTrigger(ColliderId collider) const;
        /// A disabled collider takes part in nothing: no contact, no trigger, no query.
        void SetColliderEnabled(ColliderId collider, bool enabled);
        bool IsColliderEnabled(ColliderId collider) const;
        void SetColliderUserData(ColliderId collider, void* userData);
        void* GetColliderUserData(ColliderId collider) const;

        // ---- Joints ------------------------------------------------------------------------

        JointId CreateConeTwistJoint(const ConeTwistJointDesc& desc);
        JointId CreateHingeJoint(const HingeJointDesc& desc);
        void DestroyJoint(JointId joint);
        bool IsAlive(JointId joint) const;
        /// Current angle of a hinge, 0 where its frames line up. [Units: degrees]
        float GetHingeAngle(JointId joint) const;

        // ---- Queries -----------------------------------------------------------------------

        /// Closest collider along a ray within `maxDistance`, on the layers of `mask`. A collider
        /// that the ray starts inside is not reported.
        bool Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, PhysicsHit& outHit,
            LayerMask mask = LayerMask::Everything(),
            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) const;
        /// Every collider along a ray, once each, nearest first; returns how many.
        int RaycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance,
            std::vector<PhysicsHit>& outHits, LayerMask mask = LayerMask::Everything(),
            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) const;
        /// First collider that a sphere of `radius` touches when swept from `origin` along
        /// `direction` over `maxDistance`. Colliders the sphere already overlaps at `origin` are
        /// reported at distance 0.
        bool SphereCast(glm::vec3 origin, float radius, glm::vec3 direction, float maxDistance,
            PhysicsHit& outHit, LayerMask mask = LayerMask::Everything(),
            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) const;
        /// Every collider that touches the sphere, once each, in id order; returns how many.
        int OverlapSphere(glm::vec3 center, float radius, std::vector<OverlapHit>& outHits,
            LayerMask mask = LayerMask::Everything(),
            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) const;

        // ---- Triggers ----------------------------------------------------------------------

        /// What entered or left each trigger during the last step: one `Enter` when a solid
        /// collider comes in, none while it stays, one `Exit` when it leaves. Ordered by trigger
        /// id, exits before entries, then by the other collider's id. A pair is reported only when
        /// at least one side is on a dynamic or kinematic body and the two layers collide;
        /// colliders of the trigger's own body and other triggers are ignored. A collider that is
        /// destroyed or disabled while inside leaves without an `Exit`.
        const std::vector<TriggerEvent>& TriggerEvents() const;

        /// The Bullet side of the world, private to engine_physics.
        class Impl;

    private:
        std::unique_ptr<Impl> m_impl;
    };
}
