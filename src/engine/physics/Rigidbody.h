#pragma once

#include "engine/math/Math.h"
#include "engine/physics/ForceMode.h"
#include "engine/physics/PhysicsHandle.h"
#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"

#include <cstdint>
#include <vector>

namespace engine
{
    class Collider;
    class PhysicsSystem;

    /// Makes its object a simulated body: gravity, contacts, joints, forces and impulses move it,
    /// and after each physics step the `PhysicsSystem` writes its new world position and rotation
    /// to the transform. The colliders on its object and below it (down to the next rigid body)
    /// form its shape. A kinematic body is moved by code: the system carries it to wherever its
    /// transform stands before each step, with the velocity that takes, so it pushes what is in the
    /// way and is never pushed. Moving the transform of a simulated body puts the body there (a
    /// teleport that keeps its velocity).
    ///
    /// The body's origin is the object's origin, which is also its centre of mass. Velocities are
    /// world space; angular ones in radians per second. Calls on a body that is not in the world
    /// (inactive object, switched off) change only the settings.
    class Rigidbody final : public Component
    {
    public:
        ~Rigidbody() override;

        /// [Units: kg] [Default: 1]
        float GetMass() const { return m_mass; }
        /// Sets the mass; values at or below 0 are logged and ignored.
        void SetMass(float mass);
        /// Moved by code only. [Default: false]
        bool IsKinematic() const { return m_isKinematic; }
        void SetKinematic(bool kinematic);
        /// [Default: true]
        bool GetUseGravity() const { return m_useGravity; }
        void SetUseGravity(bool useGravity);
        /// Linear drag: each step the velocity shrinks by drag × step. [Units: 1/s] [Default: 0]
        float GetDrag() const { return m_drag; }
        void SetDrag(float drag);
        /// Angular drag, as `GetDrag` for turning. [Units: 1/s] [Default: 0.05]
        float GetAngularDrag() const { return m_angularDrag; }
        void SetAngularDrag(float angularDrag);

        /// [Units: m/s]
        Vector3 GetVelocity() const;
        /// Sets the velocity of a simulated body and wakes it; kinematic bodies ignore it.
        void SetVelocity(const Vector3& velocity);
        /// [Units: rad/s]
        Vector3 GetAngularVelocity() const;
        void SetAngularVelocity(const Vector3& angularVelocity);
        /// Pushes the body at its centre of mass; see `ForceMode`. Simulated bodies only.
        void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
        /// Pushes the body at a world point, which also turns it.
        void AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode = ForceMode::Force);

        /// Where the simulation has the body now (its transform may have been moved since).
        Vector3 GetPosition() const;
        Quaternion GetRotation() const;
        /// Moves the body to `position` by the next step: a kinematic body sweeps there, pushing what
        /// is in the way; a simulated one is put there.
        void MovePosition(const Vector3& position);
        /// Turns the body to `rotation` by the next step, as `MovePosition`.
        void MoveRotation(const Quaternion& rotation);

        /// True while a simulated body rests asleep (it costs almost nothing then).
        bool IsSleeping() const;
        void WakeUp();
        /// Stops the body and puts it to sleep at once.
        void Sleep();

        /// The physics server's id of the body (built first if it is pending), for code that works
        /// on many bodies through `PhysicsWorld` at once; invalid while it is not in the world.
        BodyId GetBodyId() const { return Body(); }

        /// Asks the processor to fetch what `IsKinematic`, `GetUseGravity` and `GetBodyId` read, ahead
        /// of the loop iteration that needs it. Only a hint: `body` is not read.
        static void Prefetch(const Rigidbody* body)
        {
            __builtin_prefetch(&body->m_isKinematic);
            __builtin_prefetch(&body->m_body);
        }

        /// Share of velocity that a drag takes away per second. [Range: 0..1]
        static float DampingFromDrag(float drag);

        void OnEnable() override;
        void OnDisable() override;

        static void Reflect(TypeBuilder<Rigidbody>& b)
        {
            b.Field("m_mass", &Rigidbody::m_mass)
                .Field("m_isKinematic", &Rigidbody::m_isKinematic)
                .Field("m_useGravity", &Rigidbody::m_useGravity)
                .Field("m_drag", &Rigidbody::m_drag)
                .Field("m_angularDrag", &Rigidbody::m_angularDrag);
        }

    private:
        friend class PhysicsSystem;
        friend class Collider;

        /// The body, built first if it is still pending; an invalid id when not in the world.
        BodyId Body() const;

        float m_mass = 1.0f;
        bool m_isKinematic = false;
        bool m_useGravity = true;
        float m_drag = 0.0f;
        float m_angularDrag = 0.05f;

        // Kept by the PhysicsSystem.
        int m_systemIndex = -1;
        BodyId m_body;
        int m_depth = 0;
        bool m_nested = false;
        std::vector<Collider*> m_colliders;
    };
}
