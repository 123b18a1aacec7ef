#pragma once

#include "core/IdAttribute.h"
#include "core/Poolable.h"
#include "engine/math/Math.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/RaycastHit.h"
#include "engine/render/Ray.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflection.h"

#include <string>
#include <vector>

namespace engine
{
    class Collider;
    class ParticleSystem;
    class Rigidbody;
}

/// A spell projectile, pooled, on the root of a projectile template beside its rigid body; its
/// trail is the particle system on "Trail". It rests in the hand until `Fire`, then every physics
/// step sweeps the stretch it covered since the last step, so nothing between two steps is
/// missed however fast it flies. On a strike it stops, shows its impact effect, taps the haptics
/// and applies its spell, chosen by its own pool id, to the enemy ("Ragdoll" layer) or obstacle
/// ("Obstacle" layer) it struck, then goes back to the pool. Unfired, it ends after `m_lifetime`.
class Bullet : public Vexa::Tools::Pool::Poolable
{
public:
    /// The id lists that `m_particles` and `m_textId` take their values from.
    static constexpr IdAttribute c_ParticlesIdList{"ParticleIds"};
    static constexpr IdAttribute c_TextIdList{"PoolIds"};

    /// Finds the body and the trail.
    void Awake() override;
    /// The sweep and the strike.
    void FixedUpdate() override;
    void PoolInit() override;

    /// Puts the projectile at rest: no speed, not simulated, trail stopped, not fired.
    void Disable();
    /// Makes it fly: simulated, trail playing, fired.
    void Enable();
    /// Flies from where it is towards `_target` (world space) and schedules its end of life.
    void Fire(const engine::Vector3& _target);
    /// Returns the projectile to the pool.
    void Die();
    /// Knocks loose bodies near the contact away along the firing direction.
    void Hit();

    /// The layers the sweep sees and the player aims against.
    engine::LayerMask ShootLayer() const { return m_shootLayer; }
    /// True while in flight.
    bool IsFired() const { return m_fired; }

    template <class B>
    static void Reflect(engine::TypeBuilder<B>& b)
    {
        Vexa::Tools::Pool::Poolable::Reflect(b);
        b.Field("m_speed", &Bullet::m_speed);
        b.Field("m_explosionForce", &Bullet::m_explosionForce);
        b.Field("m_lifetime", &Bullet::m_lifetime);
        b.Field("m_width", &Bullet::m_width);
        b.Field("m_shootLayer", &Bullet::m_shootLayer);
        b.IdField("m_particles", &Bullet::m_particles, c_ParticlesIdList.idList);
        b.IdField("m_textId", &Bullet::m_textId, c_TextIdList.idList);
        b.Field("m_throwSound", &Bullet::m_throwSound);
    }

private:
    /// What the strike does to the object it struck, by its layer and this projectile's spell.
    void ApplyStrike(const engine::Vector3& position);
    /// The floating text of an enemy hit, at `position`.
    void ShowText(const engine::Vector3& position, bool headshot);

    /// Flight speed, also a factor of the knock-away. [Units: m/s] [Default: 50]
    float m_speed = 50.0f;
    /// Factor of the knock-away impulse. [Default: 100]
    float m_explosionForce = 100.0f;
    /// Time from firing to the end of life. [Units: s] [Default: 2]
    float m_lifetime = 2.0f;
    /// Radius of the swept sphere. [Units: m] [Default: 0.1]
    float m_width = 0.1f;
    engine::LayerMask m_shootLayer;
    /// Particle id of the impact effect.
    std::string m_particles;
    /// Pool id of the floating text shown on enemy hits.
    std::string m_textId;
    /// Sound id of the throw; empty for none.
    std::string m_throwSound;

    engine::Ref<engine::Rigidbody> m_rigidbody;
    engine::Ref<engine::ParticleSystem> m_trail;
    engine::Vector3 m_lastPos{0.0f};
    engine::Ray m_ray;
    engine::RaycastHit m_raycastHit;
    engine::Vector3 m_direction{0.0f};
    bool m_fired = false;
    /// Scratch list of the knock-away's overlap query, kept so that strikes reuse its room.
    std::vector<engine::Collider*> m_overlaps;
};
