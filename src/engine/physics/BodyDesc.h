#pragma once

#include "engine/physics/PhysicsPose.h"

namespace engine
{
    /// How a body takes part in the simulation.
    enum class BodyType
    {
        /// Never moves by itself; mass 0 and not kinematic. Chosen once, at creation.
        Static,
        /// Moved by code from poses given before each step; pushes dynamic bodies, is never pushed.
        Kinematic,
        /// Moved by the simulation: gravity, contacts, joints, forces and impulses.
        Dynamic,
    };

    /// Settings of a new body, given to `PhysicsWorld::CreateBody`. Shapes are added afterwards with
    /// `AddCollider`. The body's origin is its centre of mass.
    struct BodyDesc
    {
        /// Initial world pose.
        PhysicsPose Pose;
        /// Mass. 0 with `Kinematic` false makes a static body. [Units: kg] [Default: 1]
        float Mass = 1.0f;
        /// Moved by code only (kinematic) rather than by the simulation. [Default: false]
        bool Kinematic = false;
        /// Whether the world's gravity acts on the body. [Default: true]
        bool UseGravity = true;
        /// Share of linear velocity lost per second. [Units: 1/s] [Range: 0..1] [Default: 0]
        float LinearDamping = 0.0f;
        /// Share of angular velocity lost per second. [Units: 1/s] [Range: 0..1] [Default: 0.05]
        float AngularDamping = 0.05f;
        /// Coulomb friction of the body's surfaces. [Default: 0.5]
        float Friction = 0.5f;
        /// Bounciness of the body's surfaces. [Range: 0..1] [Default: 0]
        float Restitution = 0.0f;
        /// Physics layer index. [Range: 0..31] [Default: 0]
        int Layer = 0;
        /// Handed back with every hit, trigger report and query on the body's colliders.
        void* UserData = nullptr;

        /// Sweeps the body between steps so that a fast one does not pass through thin ones.
        /// [Default: false]
        bool ContinuousCollision = false;
        /// Motion per step above which the sweep runs; 0 takes half the body's bounding radius.
        /// [Units: m] [Default: 0]
        float CcdMotionThreshold = 0.0f;
        /// Radius of the swept sphere; 0 takes 0.8 of the body's bounding radius.
        /// [Units: m] [Default: 0]
        float CcdSweptSphereRadius = 0.0f;

        /// Speed below which the body may fall asleep. [Units: m/s] [Default: 0.8]
        float SleepLinearThreshold = 0.8f;
        /// Turn rate below which the body may fall asleep. [Units: rad/s] [Default: 1]
        float SleepAngularThreshold = 1.0f;
    };
}
