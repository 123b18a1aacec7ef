#include "gameplay/Enemy.h"

#include "core/ListUtils.h"
#include "core/StateManager.h"
#include "engine/anim/Animator.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/log/Log.h"
#include "engine/math/Random.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshHit.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ragdoll/PuppetBehaviour.h"
#include "engine/ragdoll/RagdollPuppet.h"
#include "engine/render/Renderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/timescale/TimeScaleService.h"
#include "fx/ParticleManager.h"
#include "fx/SoundManager.h"
#include "gameplay/LevelManager.h"
#include "gameplay/Player.h"
#include "gameplay/Zone.h"
#include "gameplay/WhirlwindLift.h"

#include <algorithm>
#include <memory>
#include <string>

namespace
{
    constexpr const char* c_HitRoutine = "HitCoroutine";
    constexpr const char* c_FlashRoutine = "FlashCoroutine";
    constexpr const char* c_UpForceRoutine = "UpForceVariationCoroutine";
    constexpr const char* c_SetupNavMeshCall = "SetupNavMesh";
    constexpr const char* c_IceExplosionCall = "IceExplosion";

    constexpr const char* c_WalkingParameter = "isWalking";
    constexpr const char* c_BurningParameter = "isBurning";
    constexpr const char* c_GameState = "game";

    /// Delay between dressing and the agent, so the skin copy has settled under "Mesh". [Units: s]
    constexpr float c_NavMeshDelay = 0.1f;
    /// How far from the agent a lying enemy finds the mesh to get up on. [Units: m]
    constexpr float c_GetUpSearchRadius = 0.5f;
    /// Slow motion of a lethal hit: scale, and real-time length for a boss, a headshot, the rest.
    constexpr float c_SlowMotionScale = 0.1f;
    constexpr float c_BossSlowMotion = 1.0f;
    constexpr float c_HeadshotSlowMotion = 0.5f;
    constexpr float c_DeathSlowMotion = 0.2f;
    /// The hit flash. [Units: s]
    constexpr float c_FlashTime = 0.1f;
    /// The ice stays whole this long before it shatters. [Units: s]
    constexpr float c_IceExplosionDelay = 0.5f;
    /// The burning run-off: sideways to this x, with a little spread in z, three times as fast.
    constexpr float c_BurnRunX = 15.0f;
    constexpr float c_BurnRunSpreadZ = 2.0f;
    constexpr float c_BurnRunSearchRadius = 25.0f;
    constexpr float c_BurnSpeedFactor = 3.0f;
    /// The ground checks: rays start this far above the body, and reach this far.
    constexpr float c_RayLift = 1.0f;
    constexpr float c_ZoneRayLength = 20.0f;
    constexpr float c_GroundRayLength = 5.0f;

    engine::Vector3 EffectScale(bool isBoss)
    {
        return engine::Vector3(isBoss ? 2.0f : 1.0f);
    }

    engine::Vector3 PlayerPosition()
    {
        Player* player = Player::Instance();
        return player ? player->GetTransform().GetPosition() : engine::Vector3(0.0f);
    }
}

engine::Vector3 Enemy::BodyPosition() const
{
    return m_hips ? m_hips->GetPosition() : GetTransform().GetPosition();
}

// ---- Lifecycle ------------------------------------------------------------------------------------

void Enemy::Awake()
{
    m_mesh = GetTransform().Find("Mesh");
}

void Enemy::Update()
{
    // The whirlwind lifts dead bodies only: the spell has already killed.
    if (m_currentHealth > 0 || !m_currentHitZone || !m_float)
        return;
    engine::Rigidbody& body = *m_currentHitZone;
    if (body.GetUseGravity())
        body.SetUseGravity(false);
    body.SetVelocity(engine::Physics::GetGravity() * -m_upForce / std::max(body.GetMass(), 1.0f));
}

void Enemy::LateUpdate()
{
    SnapProbe probe;
    CheckIsOnZone(probe);
    CheckYPos(probe);
}

// ---- Placement ------------------------------------------------------------------------------------

void Enemy::Setup(Zone* _zone)
{
    m_zone = _zone;
    m_currentHealth = m_health.value();
    m_currentSpeed = m_speed.value();
    UpdateSkin();
    // The effects of the spells ride on the hips (the lift's whirlwind, the fire's trail, the
    // ice's frost): room for them among its children.
    constexpr int c_EffectsOnTheHips = 3;
    if (engine::Transform* hips = m_hips.Get())
        hips->ReserveChildren(hips->GetChildCount() + c_EffectsOnTheHips);
    // The agent is made now, with the level, and switched on when the enemy sets out: the same
    // agent as one added then, without making it in play.
    m_preparedAgent = nullptr;
    if (m_animator)
    {
        auto agent = std::make_unique<engine::NavMeshAgent>();
        agent->SetEnabled(false);
        m_preparedAgent = static_cast<engine::NavMeshAgent*>(m_animator->GetGameObject().AttachComponent(std::move(agent)));
    }
    Invoke(c_SetupNavMeshCall, c_NavMeshDelay, [this] { SetupNavMesh(); });
}

void Enemy::UpdateSkin()
{
    engine::Transform* mesh = m_mesh.Get();
    if (!mesh)
    {
        engine::Log::Error("[Enemy] \"" + GetGameObject().GetName() + "\" has no child \"Mesh\" to dress");
        return;
    }
    if (m_skins.empty())
    {
        engine::Log::Error("[Enemy] \"" + GetGameObject().GetName() + "\" has no skin in m_skins");
        return;
    }
    for (engine::Transform* child : mesh->Children())
        engine::Destroy(&child->GetGameObject());

    engine::Transform* skinTemplate = ListUtils::Random(m_skins).Get();
    if (!skinTemplate)
    {
        engine::Log::Error("[Enemy] \"" + GetGameObject().GetName() + "\" m_skins holds a missing template");
        return;
    }
    engine::GameObject* copy = engine::Instantiate(skinTemplate->GetGameObject(), mesh);
    m_skin = &copy->GetTransform();

    m_animator = copy->GetComponentInChildren<engine::Animator>();
    engine::Transform* rig = m_skin->Find("RagdollRig");
    m_puppet = rig ? rig->GetGameObject().GetComponent<engine::RagdollPuppet>() : nullptr;
    engine::Transform* behaviour = m_skin->Find("Behaviours/Puppet");
    m_puppetBehaviour = behaviour ? behaviour->GetGameObject().GetComponent<engine::PuppetBehaviour>() : nullptr;
    // The body is the skinned renderer: a prop renderer that comes first below the character (a hat,
    // a weapon) must not take the body's colours.
    m_meshRenderer = m_animator ? m_animator->GetGameObject().GetComponentInChildren<engine::SkinnedMeshRenderer>() : nullptr;
    m_hips = rig ? rig->Find("Hips") : nullptr;
    if (!m_animator || !m_puppet || !m_puppetBehaviour || !m_meshRenderer || !m_hips)
        engine::Log::Error("[Enemy] skin \"" + skinTemplate->GetGameObject().GetName() +
                           "\" lacks an animator, \"RagdollRig\" with its puppet and \"Hips\", "
                           "\"Behaviours/Puppet\" or a body renderer");

    m_currentHitZone.Reset();
    m_initialMaterial = m_meshRenderer ? m_meshRenderer->GetMaterial() : nullptr;
    if (m_animator)
        m_animator->SetSpeed(m_currentSpeed);
    if (m_puppet)
        m_puppet->SetMode(engine::PuppetMode::Kinematic);
}

void Enemy::SetupNavMesh()
{
    if (!m_animator)
        return;
    engine::NavMeshAgent* agent = m_preparedAgent.Get();
    m_preparedAgent = nullptr;
    if (agent && &agent->GetGameObject() == &m_animator->GetGameObject())
        agent->SetEnabled(true);
    else
        agent = m_animator->GetGameObject().AddComponent<engine::NavMeshAgent>();
    m_navMeshAgent = agent;
    m_navMeshAgent->SetSpeed(m_currentSpeed);
}

// ---- Walking --------------------------------------------------------------------------------------

void Enemy::Walk()
{
    if (engine::NavMeshAgent* agent = m_navMeshAgent.Get(); agent && agent->IsOnNavMesh())
    {
        agent->SetDestination(PlayerPosition());
        if (m_animator)
            m_animator->SetBool(c_WalkingParameter, true);
    }
    // Stone and ice hold the body as the spell left it, in whatever zone: switching the puppet
    // would hand the frozen bodies back to the simulation (a shattered one, without colliders,
    // would fall through the ground for ever).
    if (m_frozen)
        return;
    if (m_puppet && m_puppet->GetMode() != engine::PuppetMode::Active)
        m_puppet->SetMode(engine::PuppetMode::Active);
}

bool Enemy::IsHarmful() const
{
    return m_puppet && m_puppet->IsAlive();
}

// ---- Hits and death -------------------------------------------------------------------------------

void Enemy::Hit(bool _headshot, engine::Rigidbody* _hitZone, bool _kill, bool _fall)
{
    if (m_currentHealth <= 0)
        return;
    m_currentHitZone = _hitZone;

    if (_kill)
        m_currentHealth = 0;
    else if (!_headshot)
        m_currentHealth -= 1;
    else
        m_currentHealth = m_isBoss ? m_currentHealth - 2 : 0;

    if (m_animator)
        m_animator->SetBool(c_WalkingParameter, false);
    if (_fall)
    {
        if (m_navMeshAgent)
            m_navMeshAgent->SetEnabled(false);
        if (m_puppet)
            m_puppet->SetState(engine::PuppetState::Dead);
    }
    if (m_currentHealth <= 0)
    {
        DieFX(_headshot);
        Die();
        return;
    }
    if (_fall)
        Vexa::FX::PlaySoundAt("knockdown", BodyPosition());
    // Every hit restarts the wait before getting up.
    StopRoutine(c_HitRoutine);
    StartRoutine(c_HitRoutine, HitCoroutine(_headshot));
}

void Enemy::DieFX(bool _headshot)
{
    const float duration = m_isBoss ? c_BossSlowMotion : (_headshot ? c_HeadshotSlowMotion : c_DeathSlowMotion);
    engine::TimeScaleService::Request(c_SlowMotionScale, duration);
}

void Enemy::Die()
{
    StopRoutine(c_HitRoutine);
    StopRoutine(c_FlashRoutine);
    m_currentHealth = 0;
    if (m_puppetBehaviour)
        m_puppetBehaviour->SetCanGetUp(false);
    // The check may lay the next link or win the level before the body changes colour.
    if (LevelManager* levelManager = LevelManager::Instance())
        levelManager->CheckZone();
    if (m_meshRenderer)
        m_meshRenderer->SetMaterial(m_deadMaterial);
    Vexa::FX::PlaySoundAt("death", BodyPosition());
    OnEnemyDeath.Invoke();
}

engine::Routine Enemy::HitCoroutine(bool _headshot)
{
    (void)_headshot;
    // A flash still running from the last hit would put the body's colour back in the middle of
    // this one.
    StopRoutine(c_FlashRoutine);
    StartRoutine(c_FlashRoutine, FlashCoroutine());
    const float puppetDelay = m_puppetBehaviour ? m_puppetBehaviour->GetGetUpDelay() : 0.0f;
    co_await engine::WaitSeconds{m_getUpDelay.value() + puppetDelay};

    engine::NavMeshAgent* agent = m_navMeshAgent.Get();
    if (!agent)
        co_return;
    engine::NavMeshHit hit;
    if (!engine::NavMesh::SamplePosition(agent->GetTransform().GetPosition(), hit, c_GetUpSearchRadius,
                                         engine::NavMesh::c_AllAreas))
        co_return; // no ground to stand on: it stays down, alive

    agent->SetEnabled(true);
    if (m_puppet)
        m_puppet->SetState(engine::PuppetState::Alive);
    LevelManager* levelManager = LevelManager::Instance();
    if (levelManager && m_zone && levelManager->GetCurrentZone() == m_zone.Get())
    {
        if (m_animator)
            m_animator->SetBool(c_WalkingParameter, true);
        agent->SetDestination(PlayerPosition());
    }
}

engine::Routine Enemy::FlashCoroutine()
{
    if (m_meshRenderer)
        m_meshRenderer->SetMaterial(m_hitMaterial);
    co_await engine::WaitSeconds{c_FlashTime};
    if (m_meshRenderer)
        m_meshRenderer->SetMaterial(m_initialMaterial);
}

// ---- Spells ---------------------------------------------------------------------------------------

void Enemy::Float()
{
    if (m_hasEffect)
        return;
    m_hasEffect = true;
    m_float = true;
    Vexa::FX::PlaySoundAt("whirlwind", BodyPosition());
    auto* particles = Vexa::FX::Particles::ParticleManager::Instance();
    if (particles && m_hips)
    {
        if (engine::ParticleSystem* whirlwind = particles->CreateParticle("whirlwind", m_hips->GetPosition(), true))
        {
            whirlwind->GetTransform().SetLocalScale(EffectScale(m_isBoss));
            whirlwind->GetTransform().SetParent(m_hips.Get(), true);
        }
    }
    StartRoutine(c_UpForceRoutine, UpForceVariationCoroutine());
}

engine::Routine Enemy::UpForceVariationCoroutine() { return WhirlwindLift::Vary(m_upForce); }

void Enemy::Petrify(bool _ice)
{
    if (m_hasEffect)
        return;
    m_hasEffect = true;
    m_frozen = true;
    GetGameObject().ForEachComponentInChildren<engine::Rigidbody>([](engine::Rigidbody* body) { body->SetKinematic(true); });
    if (m_meshRenderer)
        m_meshRenderer->SetMaterial(_ice ? m_freezeMaterial : m_petrifyMaterial);
    Vexa::FX::PlaySoundAt("freeze", BodyPosition());
    if (!_ice)
        return;
    // Frost glints on the frozen body until it shatters.
    auto* particles = Vexa::FX::Particles::ParticleManager::Instance();
    if (particles && m_hips)
    {
        if (engine::ParticleSystem* frost = particles->CreateParticle("frost", m_hips->GetPosition(), true))
        {
            frost->GetTransform().SetLocalScale(EffectScale(m_isBoss));
            frost->GetTransform().SetParent(m_hips.Get(), true);
        }
    }
    Invoke(c_IceExplosionCall, c_IceExplosionDelay, [this] { IceExplosion(); });
}

void Enemy::IceExplosion()
{
    // An enemy that left its zone before any hit recorded none: it shatters from the hips.
    engine::Vector3 position = GetTransform().GetPosition();
    if (m_currentHitZone)
        position = m_currentHitZone->GetTransform().GetPosition();
    else if (m_hips)
        position = m_hips->GetPosition();
    if (auto* particles = Vexa::FX::Particles::ParticleManager::Instance())
    {
        if (engine::ParticleSystem* shards = particles->CreateParticle("ice-explosion", position, true))
            shards->GetTransform().SetLocalScale(EffectScale(m_isBoss));
    }
    Vexa::FX::PlaySoundAt("shatter", position);
    GetGameObject().ForEachComponentInChildren<engine::Renderer>([](engine::Renderer* renderer) { renderer->SetEnabled(false); });
    GetGameObject().ForEachComponentInChildren<engine::Collider>([](engine::Collider* collider) { collider->SetEnabled(false); });
}

void Enemy::Incinerate()
{
    if (m_hasEffect)
        return;
    m_hasEffect = true;
    auto* particles = Vexa::FX::Particles::ParticleManager::Instance();
    const engine::Vector3 hips = m_hips ? m_hips->GetPosition() : GetTransform().GetPosition();
    if (particles)
        particles->CreateParticle("death-fire", hips, true);
    Vexa::FX::PlaySoundAt("burn", hips);
    if (m_meshRenderer)
        m_meshRenderer->SetMaterial(m_burnMaterial);
    if (m_animator)
        m_animator->SetBool(c_BurningParameter, true);
    if (particles && m_hips)
    {
        if (engine::ParticleSystem* trail = particles->CreateParticle("fire-trail", hips, true))
            trail->GetTransform().SetParent(m_hips.Get(), true);
    }

    // The fire spell does not knock down: the burning enemy runs off sideways, away from the player.
    engine::NavMeshAgent* agent = m_navMeshAgent.Get();
    if (!agent || !agent->IsEnabled())
        return;
    const engine::Vector3 from = agent->GetTransform().GetPosition();
    const float side = from.x - PlayerPosition().x > 0.0f ? c_BurnRunX : -c_BurnRunX;
    const engine::Vector3 target(side, from.y, from.z + engine::Random::Range(-c_BurnRunSpreadZ, c_BurnRunSpreadZ));
    engine::NavMeshHit hit;
    if (engine::NavMesh::SamplePosition(target, hit, c_BurnRunSearchRadius, engine::NavMesh::c_AllAreas))
    {
        agent->SetDestination(hit.Position);
        agent->SetSpeed(agent->GetSpeed() * c_BurnSpeedFactor);
    }
    else
    {
        agent->SetEnabled(false);
        if (m_puppet)
            m_puppet->SetState(engine::PuppetState::Dead);
    }
}

// ---- After every frame ----------------------------------------------------------------------------

void Enemy::CheckIsOnZone(SnapProbe& probe)
{
    auto* states = Vexa::Core::StateManager::Instance();
    if (!states || states->CurrentState() != c_GameState || m_currentHealth <= 0)
        return;
    if (engine::Renderer* renderer = m_meshRenderer.Get())
    {
        const engine::Vector3 origin = renderer->GetTransform().GetPosition() + engine::math::c_Up * c_RayLift;
        engine::RaycastHit hit;
        // On the agent's own object (every skin's case) the snap's shorter ray starts here too, down
        // the same line: ground it meets is the first ground of this ray as well, so one cast does
        // for both checks, and only a body with no ground below it for 5 units looks further.
        const engine::NavMeshAgent* agent = m_navMeshAgent.Get();
        const bool sameLine = agent && agent->IsEnabled() && &agent->GetTransform() == &renderer->GetTransform();
        const bool found = (sameLine && SnapRay(probe, origin, hit))
                           || engine::Physics::Raycast(origin, -engine::math::c_Up, c_ZoneRayLength, hit, m_groundLayer);
        if (found && hit.collider)
        {
            const Zone* zone = hit.collider->GetGameObject().GetComponentInParent<Zone>();
            if (zone && zone == m_zone.Get())
                return;
        }
    }
    // Pushed off its own ground (or standing on another zone's): it dies without slow motion.
    Die();
    // Whatever the death set off may have moved the ground: the snap looks again.
    probe.Cast = false;
}

void Enemy::CheckYPos(SnapProbe& probe)
{
    engine::NavMeshAgent* agent = m_navMeshAgent.Get();
    if (!agent || !agent->IsEnabled())
        return;
    engine::Transform& body = agent->GetTransform();
    const engine::Vector3 position = body.GetPosition();
    engine::RaycastHit hit;
    // Already at the ground's height (standing, or walking on the flat): nothing to write, and the
    // body and everything below it keep their cached poses.
    if (SnapRay(probe, position + engine::math::c_Up * c_RayLift, hit) && hit.point.y != position.y)
        body.SetPosition(engine::Vector3(position.x, hit.point.y, position.z));
}

bool Enemy::SnapRay(SnapProbe& probe, const engine::Vector3& origin, engine::RaycastHit& hit) const
{
    if (!probe.Cast || probe.Origin != origin)
    {
        probe.Cast = true;
        probe.Origin = origin;
        probe.Found = engine::Physics::Raycast(origin, -engine::math::c_Up, c_GroundRayLength, probe.Hit, m_groundLayer);
    }
    if (probe.Found)
        hit = probe.Hit;
    return probe.Found;
}
