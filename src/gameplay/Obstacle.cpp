#include "gameplay/Obstacle.h"

#include "engine/fx/ParticleSystem.h"
#include "engine/math/Random.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "fx/ParticleManager.h"
#include "fx/SoundManager.h"
#include "gameplay/WhirlwindLift.h"

namespace
{
    /// Delay between the ice spell and the shatter. [Units: s]
    constexpr float c_IceExplosionDelay = 0.5f;

    void SpawnEffect(std::string_view id, const engine::Vector3& position)
    {
        if (auto* particles = Vexa::FX::Particles::ParticleManager::Instance())
            particles->CreateParticle(id, position, true);
    }
}

void Obstacle::Awake()
{
    // Inactive descendants are left out: a body switched off in the template is not part of the
    // prop in play.
    m_rigidbodies.clear();
    for (engine::Rigidbody* body : GetComponentsInChildren<engine::Rigidbody>(false))
    {
        m_rigidbodies.emplace_back(body);
        // Room for the whirlwinds that ride a lifted body: every whirlwind hit adds one, and a
        // body still aloft can be struck again.
        constexpr int c_WhirlwindsOnABody = 4;
        engine::Transform& t = body->GetTransform();
        t.ReserveChildren(t.GetChildCount() + c_WhirlwindsOnABody);
    }
    if (m_shouldRotate)
        GetTransform().SetLocalRotation(engine::math::Euler(0.0f, static_cast<float>(engine::Random::Range(0, 360)), 0.0f));
    SetKinematic();
    m_currentHitZone.Reset();
}

void Obstacle::Update()
{
    engine::Rigidbody* body = m_currentHitZone.Get();
    if (!body || !m_float || !m_movable)
        return;
    if (body->GetUseGravity())
        body->SetUseGravity(false);
    // Unlike an enemy's lift, the mass plays no part: every prop rises at the same pace.
    body->SetVelocity(engine::Physics::GetGravity() * -m_upForce);
}

void Obstacle::Hit(engine::Rigidbody* _hitZone)
{
    if (!m_movable)
        return;
    m_currentHitZone = _hitZone;
    m_float = false;
    for (const engine::Ref<engine::Rigidbody>& body : m_rigidbodies)
    {
        // Bodies shattered by the ice spell are gone and skipped.
        if (body)
            body->SetKinematic(false);
    }
}

void Obstacle::Float()
{
    engine::Rigidbody* body = m_currentHitZone.Get();
    if (!body)
        return;
    m_float = true;
    engine::Transform& bodyTransform = body->GetTransform();
    Vexa::FX::PlaySoundAt("whirlwind", bodyTransform.GetPosition());
    if (auto* particles = Vexa::FX::Particles::ParticleManager::Instance())
    {
        if (engine::ParticleSystem* whirlwind = particles->CreateParticle("whirlwind", bodyTransform.GetPosition(), true))
            whirlwind->GetTransform().SetParent(&bodyTransform, true);
    }
    // No once-only guard: every whirlwind hit adds a routine, and all of them scale the same lift.
    StartRoutine("UpForceVariationCoroutine", UpForceVariationCoroutine());
}

void Obstacle::Petrify(bool _ice)
{
    engine::Rigidbody* body = m_currentHitZone.Get();
    if (!body)
        return;
    m_float = false;
    body->SetKinematic(true);
    if (auto* renderer = body->GetGameObject().GetComponent<engine::Renderer>())
        renderer->SetMaterial(_ice ? m_iceMaterial : m_petrifyMaterial);
    Vexa::FX::PlaySoundAt("freeze", body->GetTransform().GetPosition());
    if (!_ice)
        return;
    // Frost glints on the frozen body until it shatters, and goes with it.
    if (auto* particles = Vexa::FX::Particles::ParticleManager::Instance())
    {
        if (engine::ParticleSystem* frost = particles->CreateParticle("frost", body->GetTransform().GetPosition(), true))
            frost->GetTransform().SetParent(&body->GetTransform(), true);
    }
    Invoke("IceExplosion", c_IceExplosionDelay, [this] { IceExplosion(); });
}

void Obstacle::Incinerate()
{
    engine::Rigidbody* body = m_currentHitZone.Get();
    if (!body)
        return;
    m_float = false;
    SpawnEffect("death-fire", body->GetTransform().GetPosition());
    Vexa::FX::PlaySoundAt("burn", body->GetTransform().GetPosition());
    if (auto* renderer = body->GetGameObject().GetComponent<engine::Renderer>())
        renderer->SetMaterial(m_burnMaterial);
}

void Obstacle::IceExplosion()
{
    // The shatter takes whichever body is recorded when it comes due. A second ice hit on the same
    // body schedules a second shatter; by then that body is gone and there is nothing left to do.
    engine::Rigidbody* body = m_currentHitZone.Get();
    if (!body || body->GetGameObject().IsDestroyQueued())
        return;
    SpawnEffect("ice-explosion", body->GetTransform().GetPosition());
    Vexa::FX::PlaySoundAt("shatter", body->GetTransform().GetPosition());
    engine::Destroy(&body->GetGameObject());
}

void Obstacle::SetKinematic()
{
    for (const engine::Ref<engine::Rigidbody>& body : m_rigidbodies)
    {
        if (body)
            body->SetKinematic(true);
    }
}

engine::Routine Obstacle::UpForceVariationCoroutine() { return WhirlwindLift::Vary(m_upForce); }
