#pragma once

#include "core/Event.h"
#include "core/MinMaxFloat.h"
#include "core/MinMaxInt.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/RaycastHit.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflection.h"
#include "engine/scene/Routine.h"

#include <memory>
#include <vector>

namespace engine
{
    class Animator;
    class Material;
    class NavMeshAgent;
    class PuppetBehaviour;
    class RagdollPuppet;
    class Renderer;
    class Rigidbody;
    class Transform;
}

class Zone;

/// A humanoid ragdoll enemy, on the root of an enemy template. The zone that places it calls
/// `Setup`; it then dresses in a random skin below "Mesh" (animator, puppet on "RagdollRig",
/// puppet behaviour on "Behaviours/Puppet", the body renderer), and a navigation agent is added
/// to the animated character a moment later. `Walk` sends it towards the player. Projectiles hit
/// its body parts: a plain hit costs health and knocks it down until it gets up again, a
/// headshot kills an ordinary enemy and costs a boss two points, and every spell kills and adds
/// its effect. Each death asks the level manager to check the zone and raises `OnEnemyDeath`.
/// Waits run on game time, so the slow motion of a lethal hit slows them.
class Enemy : public engine::Behaviour
{
public:
    /// Raised once per death, after the level manager's zone check.
    static inline Vexa::Core::Event<> OnEnemyDeath;

    /// Finds "Mesh".
    void Awake() override;
    /// The whirlwind lift.
    void Update() override;
    /// `CheckIsOnZone`, then `CheckYPos`.
    void LateUpdate() override;

    /// Draws health and speed, dresses, schedules the navigation agent; `_zone` placed it.
    void Setup(Zone* _zone);
    /// Replaces the skin with a random one of `m_skins`.
    void UpdateSkin();
    /// Adds the navigation agent to the animated character.
    void SetupNavMesh();
    /// Heads for the player's present position. Safe to repeat, and on a dead enemy.
    void Walk();
    /// A projectile struck `_hitZone`.
    void Hit(bool _headshot, engine::Rigidbody* _hitZone, bool _kill, bool _fall);
    /// Whirlwind spell.
    void Float();
    /// Stone spell (`_ice` false) or ice spell (`_ice` true).
    void Petrify(bool _ice);
    /// Fire spell.
    void Incinerate();
    /// Shatters a frozen enemy.
    void IceExplosion();
    /// The slow motion of a lethal hit.
    void DieFX(bool _headshot);
    /// Death: no getting up, the zone check, the dead material, `OnEnemyDeath`.
    void Die();

    /// Health left; the enemy lives while it is above 0.
    int CurrentHealth() const { return m_currentHealth; }
    /// True while the puppet is alive: standing, walking, or dead without having fallen.
    bool IsHarmful() const;
    /// Whether this is a boss.
    bool IsBoss() const { return m_isBoss; }
    /// The zone that placed the enemy.
    Zone* GetZone() const { return m_zone.Get(); }
    /// The walking speed drawn at `Setup`. [Units: m/s]
    float CurrentSpeed() const { return m_currentSpeed; }
    /// The navigation agent once added, else null.
    engine::NavMeshAgent* Agent() const { return m_navMeshAgent.Get(); }
    /// The skin's puppet, once dressed.
    engine::RagdollPuppet* Puppet() const { return m_puppet.Get(); }
    /// The body part struck by the last hit that found the enemy alive, or null.
    engine::Rigidbody* CurrentHitZone() const { return m_currentHitZone.Get(); }

    /// Refuses a starting health that could be 0 or less: such an enemy counts as dead from the
    /// start, never dies, and its zone is never left.
    std::string ContentProblem() const
    {
        if (m_health.min < 1)
            return "m_health.min: must be at least 1";
        return {};
    }

    template <class B>
    static void Reflect(engine::TypeBuilder<B>& b)
    {
        b.Field("m_skins", &Enemy::m_skins);
        b.Field("m_groundLayer", &Enemy::m_groundLayer);
        b.Field("m_speed", &Enemy::m_speed);
        b.Field("m_health", &Enemy::m_health);
        b.Field("m_getUpDelay", &Enemy::m_getUpDelay);
        b.Field("m_deadMaterial", &Enemy::m_deadMaterial);
        b.Field("m_petrifyMaterial", &Enemy::m_petrifyMaterial);
        b.Field("m_freezeMaterial", &Enemy::m_freezeMaterial);
        b.Field("m_burnMaterial", &Enemy::m_burnMaterial);
        b.Field("m_hitMaterial", &Enemy::m_hitMaterial);
        b.Field("m_isBoss", &Enemy::m_isBoss);
        b.Field("m_upForce", &Enemy::m_upForce);
    }

private:
    /// One frame's snap ray: the zone check casts it first when both checks start from the same
    /// object, and the ground snap takes its hit from there.
    struct SnapProbe
    {
        bool Cast = false;
        bool Found = false;
        engine::Vector3 Origin{0.0f};
        engine::RaycastHit Hit;
    };

    /// Dies when the enemy stands on no ground of its own zone during play.
    void CheckIsOnZone(SnapProbe& probe);
    /// Keeps the walking character on the ground.
    void CheckYPos(SnapProbe& probe);
    /// Where the enemy's sounds come from: its hips, or its root without a rig.
    engine::Vector3 BodyPosition() const;
    engine::Routine HitCoroutine(bool _headshot);
    engine::Routine FlashCoroutine();
    engine::Routine UpForceVariationCoroutine();
    /// The ground snap's ray from `origin`, cast only when `probe` holds no ray from there yet.
    bool SnapRay(SnapProbe& probe, const engine::Vector3& origin, engine::RaycastHit& hit) const;

    /// Character models to dress in; one is drawn at random.
    std::vector<engine::Ref<engine::Transform>> m_skins;
    /// Layers of the zones' ground, for the ground checks.
    engine::LayerMask m_groundLayer;
    /// Walking speed, also the animation's playback speed. [Units: m/s] [Default: 1 to 2]
    Vexa::Types::MinMaxFloat m_speed{1.0f, 2.0f};
    /// Starting health. [Default: 1 to 3, 3 excluded]
    Vexa::Types::MinMaxInt m_health{1, 3};
    /// Extra time lying down after a hit, on top of the puppet's own delay. [Units: s] [Default: 1 to 3]
    Vexa::Types::MinMaxFloat m_getUpDelay{1.0f, 3.0f};
    std::shared_ptr<engine::Material> m_deadMaterial;
    std::shared_ptr<engine::Material> m_petrifyMaterial;
    std::shared_ptr<engine::Material> m_freezeMaterial;
    std::shared_ptr<engine::Material> m_burnMaterial;
    std::shared_ptr<engine::Material> m_hitMaterial;
    /// A headshot costs 2 instead of killing; longer slow motion; double-size effects. [Default: false]
    bool m_isBoss = false;
    /// Strength of the whirlwind lift, in multiples of gravity. [Default: 1]
    float m_upForce = 1.0f;

    engine::Ref<engine::Transform> m_mesh;
    engine::Ref<engine::Transform> m_skin;
    engine::Ref<engine::Animator> m_animator;
    engine::Ref<engine::NavMeshAgent> m_navMeshAgent;
    /// The agent made with the skin, switched off until the enemy sets out.
    engine::Ref<engine::NavMeshAgent> m_preparedAgent;
    engine::Ref<engine::RagdollPuppet> m_puppet;
    engine::Ref<engine::PuppetBehaviour> m_puppetBehaviour;
    engine::Ref<engine::Renderer> m_meshRenderer;
    int m_currentHealth = 0;
    engine::Ref<Zone> m_zone;
    float m_currentSpeed = 0.0f;
    std::shared_ptr<engine::Material> m_initialMaterial;
    engine::Ref<engine::Rigidbody> m_currentHitZone;
    bool m_hasEffect = false;
    bool m_float = false;
    /// Turned to stone or ice: the bodies stay kinematic whatever the zone does.
    bool m_frozen = false;
    engine::Ref<engine::Transform> m_hips;
};
