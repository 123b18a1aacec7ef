/*
 * Holds a body's settings on the component and passes changes and commands on to its counterpart
 * in the physics world. Enabling registers the component with the PhysicsSystem, which may leave
 * the world body pending. Settings are stored first and forwarded only if a body exists, while
 * velocity, force, pose and sleep calls go through Body(), which has a pending body built.
 * Deliberate moves take another path: they write the transform, which the next step follows.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/log/Log.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <cmath>

namespace engine
{
    namespace
    {
        // Gives null both for an invalid id and when there is no physics system, so callers need
        // to test just one pointer.
        PhysicsWorld* WorldOf(BodyId body)
        {
            if (!body)
                return nullptr;
            PhysicsSystem* system = PhysicsSystem::Existing();
            return system ? &system->GetWorld() : nullptr;
        }
    }

    // A negative index means the system does not hold this component. One still registered must be
    // taken out here, or the system would be left pointing at a destroyed object.
    Rigidbody::~Rigidbody()
    {
        if (m_systemIndex >= 0)
            if (PhysicsSystem* system = PhysicsSystem::Existing())
                system->Remove(*this);
    }

    float Rigidbody::DampingFromDrag(float drag)
    {
        // A drag takes drag × step of the velocity each fixed step; the world wants the share lost
        // over a whole second.
        const float perStep = std::clamp(drag * PhysicsWorld::c_FixedStep, 0.0f, 1.0f);
        // What is left after one step is compounded over all steps of a second. With a step of
        // 0.02 s, for example, a drag of 1 takes 0.02 per step and 1 - 0.98^50, about 0.64, per
        // second. A drag of 50 or more would then take everything.
        return std::clamp(1.0f - std::pow(1.0f - perStep, 1.0f / PhysicsWorld::c_FixedStep), 0.0f, 1.0f);
    }

    BodyId Rigidbody::Body() const
    {
        if (m_systemIndex < 0)
            return {};
        // GetWorld is called for its side effect of building pending bodies, which fills in
        // m_body; its result is not needed. That is why m_body is read again afterwards.
        if (!m_body)
            if (PhysicsSystem* system = PhysicsSystem::Existing())
                system->GetWorld();
        return m_body;
    }

    void Rigidbody::SetMass(float mass)
    {
        // Written as a negated comparison so that NaN, which fails every comparison, is rejected
        // too. The previous mass stays in force.
        if (!(mass > 0.0f) || !std::isfinite(mass))
        {
            Log::Warning("[Physics] Rigidbody on \"" + GetGameObject().GetName() + "\": mass must be above 0, got "
                + std::to_string(mass));
            return;
        }
        // Kept even without a body. AddForceAtPosition also multiplies by this value, so it has to
        // agree with the mass in the world.
        m_mass = mass;
        if (PhysicsWorld* world = WorldOf(m_body))
            world->SetMass(m_body, mass);
    }

    void Rigidbody::SetKinematic(bool kinematic)
    {
        if (m_isKinematic == kinematic)
            return;
        m_isKinematic = kinematic;
        if (PhysicsSystem* system = PhysicsSystem::Existing(); system && m_body)
        {
            // The body turns where the simulation has it; the transform may have been moved by
            // hand since the last step, so it is followed first.
            system->PullPose(*this);
            system->GetWorld().SetKinematic(m_body, kinematic);
        }
    }

    void Rigidbody::SetUseGravity(bool useGravity)
    {
        m_useGravity = useGravity;
        if (PhysicsWorld* world = WorldOf(m_body))
            world->SetUseGravity(m_body, useGravity);
    }

    void Rigidbody::SetDrag(float drag)
    {
        // Negative drag becomes 0. So does NaN, because std::max returns its first argument when
        // the comparison fails.
        m_drag = std::max(0.0f, drag);
        if (PhysicsWorld* world = WorldOf(m_body))
            world->SetDamping(m_body, DampingFromDrag(m_drag), DampingFromDrag(m_angularDrag));
    }

    void Rigidbody::SetAngularDrag(float angularDrag)
    {
        // The world takes both dampings in one call, so each drag setter sends the other's stored
        // value along unchanged.
        m_angularDrag = std::max(0.0f, angularDrag);
        if (PhysicsWorld* world = WorldOf(m_body))
            world->SetDamping(m_body, DampingFromDrag(m_drag), DampingFromDrag(m_angularDrag));
    }

    Vector3 Rigidbody::GetVelocity() const
    {
        const BodyId body = Body();
        PhysicsWorld* world = WorldOf(body);
        return world ? world->GetLinearVelocity(body) : Vector3(0.0f);
    }

    void Rigidbody::SetVelocity(const Vector3& velocity)
    {
        // Asking Body() rather than reading m_body lets a velocity set right after enabling reach
        // a body that was still pending.
        const BodyId body = Body();
        if (PhysicsWorld* world = WorldOf(body); world && !m_isKinematic)
            world->SetLinearVelocity(body, velocity);
    }

    Vector3 Rigidbody::GetAngularVelocity() const
    {
        const BodyId body = Body();
        PhysicsWorld* world = WorldOf(body);
        return world ? world->GetAngularVelocity(body) : Vector3(0.0f);
    }

    void Rigidbody::SetAngularVelocity(const Vector3& angularVelocity)
    {
        const BodyId body = Body();
        if (PhysicsWorld* world = WorldOf(body); world && !m_isKinematic)
            world->SetAngularVelocity(body, angularVelocity);
    }

    // The body's origin is its centre of mass, so a push there does not turn it. The simulated
    // position is used because the transform may have been moved since the last step.
    void Rigidbody::AddForce(const Vector3& force, ForceMode mode)
    {
        AddForceAtPosition(force, GetPosition(), mode);
    }

    void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode)
    {
        const BodyId body = Body();
        PhysicsWorld* world = WorldOf(body);
        if (!world || m_isKinematic)
            return;
        // Accelerations and velocity changes are forces and impulses per kilogram.
        const bool perKilogram = mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange;
        // For a 2 kg body, a velocity change of 3 m/s becomes an impulse of 6 kg·m/s. Force and
        // Impulse amounts pass through unscaled.
        const Vector3 amount = perKilogram ? force * m_mass : force;
        if (mode == ForceMode::Impulse || mode == ForceMode::VelocityChange)
            world->AddImpulseAtPoint(body, amount, position);
        else
            world->AddForceAtPoint(body, amount, position);
    }

    // Falls back to the transform when no body is in the world, so callers get a usable position
    // either way.
    Vector3 Rigidbody::GetPosition() const
    {
        const BodyId body = Body();
        PhysicsWorld* world = WorldOf(body);
        return world ? world->GetPose(body).Position : GetTransform().GetPosition();
    }

    Quaternion Rigidbody::GetRotation() const
    {
        const BodyId body = Body();
        PhysicsWorld* world = WorldOf(body);
        return world ? world->GetPose(body).Rotation : GetTransform().GetRotation();
    }

    void Rigidbody::MovePosition(const Vector3& position)
    {
        // The next step follows the transform: a kinematic body sweeps there, others jump.
        GetTransform().SetPosition(position);
    }

    void Rigidbody::MoveRotation(const Quaternion& rotation)
    {
        // Only the transform changes here. While the body is in the world, GetRotation reports the
        // simulated rotation, which may still be the old one until the next step.
        GetTransform().SetRotation(rotation);
    }

    bool Rigidbody::IsSleeping() const
    {
        const BodyId body = Body();
        PhysicsWorld* world = WorldOf(body);
        return world && world->IsSleeping(body);
    }

    void Rigidbody::WakeUp()
    {
        const BodyId body = Body();
        if (PhysicsWorld* world = WorldOf(body))
            world->WakeUp(body);
    }

    void Rigidbody::Sleep()
    {
        const BodyId body = Body();
        if (PhysicsWorld* world = WorldOf(body))
            world->Sleep(body);
    }

    void Rigidbody::OnEnable()
    {
        // Get() hands back a reference, whereas removal uses Existing() and copes with a system
        // that is no longer there.
        PhysicsSystem::Get().Add(*this);
    }

    void Rigidbody::OnDisable()
    {
        if (m_systemIndex >= 0)
            if (PhysicsSystem* system = PhysicsSystem::Existing())
                system->Remove(*this);
    }
}
