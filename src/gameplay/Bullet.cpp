#include "gameplay/Bullet.h"

#include "core/Pool.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/log/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "fx/CameraManager.h"
#include "fx/HapticManager.h"
#include "fx/HeadshotText.h"
#include "fx/ParticleManager.h"
#include "fx/SoundManager.h"
#include "gameplay/Enemy.h"
#include "gameplay/Obstacle.h"

#include <string_view>

namespace
{
    /// Radius of the knock-away around the contact point. [Units: m]
    constexpr float c_KnockAwayRadius = 0.25f;

    // The spells, by the pool id of the projectile that carries them.
    constexpr std::string_view c_Leviosa = "bullet-leviosa";
    constexpr std::string_view c_Petrificus = "bullet-petrificus";
    constexpr std::string_view c_Glacius = "bullet-glacius";
    constexpr std::string_view c_Incendio = "bullet-incendio";

    // The end of life is scheduled and cancelled under this name.
    constexpr std::string_view c_DieCall = "Die";

    /// The jolt of the view when a strike kills: short, and quick enough to read as a blow.
    /// [Units: s of game time, noise frequency gain]
    constexpr float c_KillShakeDuration = 0.3f;
    constexpr float c_KillShakeStrength = 14.0f;
    constexpr size_t c_OverlapRoom = 128;
}

void Bullet::Awake()
{
    m_rigidbody = GetComponent<engine::Rigidbody>();
    // Room for a crowd of ragdoll parts around a strike, so a knock-away in play does not grow it.
    m_overlaps.reserve(c_OverlapRoom);
    m_trail.Reset();
    if (engine::Transform* trail = GetTransform().Find("Trail"))
        m_trail = trail->GetGameObject().GetComponent<engine::ParticleSystem>();
}

void Bullet::PoolInit()
{
    Poolable::PoolInit();
    // An end of life still pending from this copy's previous flight (it went back to the pool
    // without striking, through the player's ClearBullets) would otherwise pull it out of the
    // hand it has just been put in.
    CancelInvoke(c_DieCall);
}

void Bullet::Disable()
{
    if (engine::Rigidbody* body = m_rigidbody.Get())
    {
        body->SetVelocity(engine::Vector3(0.0f));
        body->SetKinematic(true);
    }
    if (engine::ParticleSystem* trail = m_trail.Get())
        trail->Stop();
    m_fired = false;
}

void Bullet::Enable()
{
    if (engine::Rigidbody* body = m_rigidbody.Get())
        body->SetKinematic(false);
    if (engine::ParticleSystem* trail = m_trail.Get())
        trail->Play();
    m_fired = true;
}

void Bullet::Fire(const engine::Vector3& _target)
{
    Enable();
    engine::Transform& transform = GetTransform();
    const engine::Vector3 position = transform.GetPosition();
    m_direction = _target - position;
    m_lastPos = position;
    const engine::Vector3 heading = engine::math::Normalized(m_direction);
    if (heading != engine::Vector3(0.0f))
        transform.SetRotation(engine::math::LookRotation(heading, engine::math::c_Up));
    if (engine::Rigidbody* body = m_rigidbody.Get())
        body->SetVelocity(heading * m_speed);
    Invoke(c_DieCall, m_lifetime, [this] { Die(); });
    if (!m_throwSound.empty())
        Vexa::FX::PlaySoundAt(m_throwSound, position);
}

void Bullet::FixedUpdate()
{
    if (!m_fired)
        return;
    const engine::Vector3 position = GetTransform().GetPosition();
    const engine::Vector3 covered = position - m_lastPos;
    const float distance = engine::math::Magnitude(covered);
    m_ray.Origin = m_lastPos;
    m_ray.Direction = engine::math::Normalized(covered);
    // The whole stretch since the last step is swept, so a thin body between two step positions
    // is struck however fast the projectile flies.
    if (distance > 0.0f &&
        engine::Physics::SphereCast(m_ray.Origin, m_width, m_ray.Direction, m_raycastHit, distance, m_shootLayer))
    {
        CancelInvoke(c_DieCall);
        Disable();
        if (auto* particles = Vexa::FX::Particles::ParticleManager::Instance())
            particles->CreateParticle(m_particles, position, true);
        if (auto* haptics = Vexa::FX::HapticManager::Instance())
            haptics->HapticLightImpact();
        ApplyStrike(position);
        Die();
    }
    m_lastPos = position;
}

void Bullet::ApplyStrike(const engine::Vector3& position)
{
    engine::GameObject* struck = m_raycastHit.gameObject;
    if (!struck)
        return;
    engine::Rigidbody* hitZone = m_raycastHit.rigidbody;
    const int layer = struck->GetLayer();
    const std::string& spell = GetPoolId();

    if (layer == engine::LayerMask::NameToLayer("Ragdoll"))
    {
        Enemy* enemy = struck->GetComponentInParent<Enemy>();
        const bool headshot = struck->GetName().find("Head") != std::string::npos;
        ShowText(position, headshot);
        Vexa::FX::PlaySoundAt(headshot ? "hit-head" : "hit-body", position);
        if (!enemy)
        {
            engine::Log::Warning("[Bullet] " + struck->GetName() + " is on \"Ragdoll\" but belongs to no Enemy");
            return;
        }
        // Health is read before the hit lands: a blow that leaves the enemy standing also pushes
        // the loose bodies around the contact.
        const int healthBefore = enemy->CurrentHealth();
        if (healthBefore > 1)
            Hit();
        if (spell == c_Leviosa)
        {
            enemy->Hit(headshot, hitZone, true, true);
            enemy->Float();
        }
        else if (spell == c_Petrificus)
        {
            enemy->Hit(headshot, hitZone, true, true);
            enemy->Petrify(false);
        }
        else if (spell == c_Glacius)
        {
            enemy->Hit(headshot, hitZone, true, true);
            enemy->Petrify(true);
        }
        else if (spell == c_Incendio)
        {
            enemy->Hit(headshot, hitZone, true, false);
            enemy->Incinerate();
        }
        else
        {
            enemy->Hit(headshot, hitZone, false, true);
        }
        if (healthBefore > 0 && enemy->CurrentHealth() <= 0)
        {
            if (auto* cameras = Vexa::FX::CameraManager::Instance())
                cameras->Shake(c_KillShakeDuration, c_KillShakeStrength);
        }
    }
    else if (layer == engine::LayerMask::NameToLayer("Obstacle"))
    {
        Obstacle* obstacle = struck->GetComponentInParent<Obstacle>();
        if (!obstacle)
        {
            engine::Log::Warning("[Bullet] " + struck->GetName() + " is on \"Obstacle\" but belongs to no Obstacle");
            return;
        }
        obstacle->Hit(hitZone);
        Vexa::FX::PlaySoundAt("obstacle-hit", position);
        if (spell == c_Leviosa)
            obstacle->Float();
        else if (spell == c_Petrificus)
            obstacle->Petrify(false);
        else if (spell == c_Glacius)
            obstacle->Petrify(true);
        else if (spell == c_Incendio)
            obstacle->Incinerate();
        else
            Hit();
    }
}

void Bullet::ShowText(const engine::Vector3& position, bool headshot)
{
    auto* pool = Vexa::Tools::Pool::Pool::Instance();
    if (!pool)
        return;
    Vexa::Tools::Pool::Poolable* pooled = pool->GetObject(m_textId);
    if (!pooled)
        return;
    if (auto* text = dynamic_cast<HeadshotText*>(pooled))
    {
        text->SetupHit(position, headshot);
        return;
    }
    engine::Log::Warning("[Bullet] pool id " + m_textId + " of " + GetGameObject().GetName() + " is not a HeadshotText");
    pool->PoolObject(pooled);
}

void Bullet::Die()
{
    if (auto* pool = Vexa::Tools::Pool::Pool::Instance())
    {
        pool->PoolObject(this);
        return;
    }
    // Without a pool there is nowhere to go back to; leaving the scene is the nearest thing.
    engine::Log::Warning("[Bullet] no Pool in the scene for " + GetGameObject().GetName());
    GetGameObject().SetActive(false);
}

void Bullet::Hit()
{
    const engine::Vector3 impulse = engine::math::Normalized(m_direction) * (m_speed * m_explosionForce);
    engine::Physics::OverlapSphere(m_raycastHit.point, c_KnockAwayRadius, m_overlaps, m_shootLayer);
    // A body with several colliders in the sphere is pushed once per collider, as found.
    for (engine::Collider* collider : m_overlaps)
    {
        engine::Rigidbody* body = collider->GetAttachedRigidbody();
        if (!body || body->IsKinematic())
            continue;
        body->SetVelocity(engine::Vector3(0.0f));
        body->SetAngularVelocity(engine::Vector3(0.0f));
        // Scaled by the mass, so every body changes speed by the same amount.
        body->AddForce(impulse * body->GetMass(), engine::ForceMode::Impulse);
    }
    m_overlaps.clear();
}
