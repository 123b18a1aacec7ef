#pragma once

#include "engine/scene/Behaviour.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflection.h"
#include "engine/scene/Routine.h"

#include <memory>
#include <vector>

namespace engine
{
    class Material;
    class Rigidbody;
}

/// A physical prop that zones scatter over their ground, on the root of an obstacle template made
/// of one or more rigid bodies on the "Obstacle" layer. Every body rests kinematic until a
/// projectile strikes one; a movable obstacle then comes alive and the struck body takes the
/// spell: lifted, frozen (and shattered, for ice) or set alight. A fixed one only stops
/// projectiles. Waits run on game time.
class Obstacle : public engine::Behaviour
{
public:
    /// Gathers the bodies, optionally turns, freezes every body.
    void Awake() override;
    /// The whirlwind lift.
    void Update() override;

    /// A projectile struck `_hitZone`; always called before the spell.
    void Hit(engine::Rigidbody* _hitZone);
    /// Whirlwind spell: lifts the struck body.
    void Float();
    /// Stone (`_ice` false) or ice (`_ice` true) spell: freezes the struck body.
    void Petrify(bool _ice);
    /// Fire spell: burning effect and material on the struck body.
    void Incinerate();
    /// Shatters the struck body.
    void IceExplosion();
    /// Makes every gathered body kinematic.
    void SetKinematic();

    /// Whether hits set the bodies free.
    bool IsMovable() const { return m_movable; }
    /// The body struck by the last hit on a movable obstacle, or null.
    engine::Rigidbody* CurrentHitZone() const { return m_currentHitZone.Get(); }
    /// Strength of the whirlwind lift now, in multiples of gravity.
    float UpForce() const { return m_upForce; }

    template <class B>
    static void Reflect(engine::TypeBuilder<B>& b)
    {
        b.Field("m_movable", &Obstacle::m_movable);
        b.Field("m_shouldRotate", &Obstacle::m_shouldRotate);
        b.Field("m_upForce", &Obstacle::m_upForce);
        b.Field("m_petrifyMaterial", &Obstacle::m_petrifyMaterial);
        b.Field("m_iceMaterial", &Obstacle::m_iceMaterial);
        b.Field("m_burnMaterial", &Obstacle::m_burnMaterial);
    }

private:
    engine::Routine UpForceVariationCoroutine();

    /// Whether a hit sets the bodies free. [Default: false]
    bool m_movable = false;
    /// Turn to a random whole-degree heading on creation. [Default: false]
    bool m_shouldRotate = false;
    /// Strength of the whirlwind lift, in multiples of gravity. [Default: 10]
    float m_upForce = 10.0f;
    std::shared_ptr<engine::Material> m_petrifyMaterial;
    std::shared_ptr<engine::Material> m_iceMaterial;
    std::shared_ptr<engine::Material> m_burnMaterial;

    std::vector<engine::Ref<engine::Rigidbody>> m_rigidbodies;
    engine::Ref<engine::Rigidbody> m_currentHitZone;
    bool m_float = false;
};
