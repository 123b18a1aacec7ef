#pragma once

#include "core/Event.h"
#include "core/SingletonMB.h"
#include "engine/math/Math.h"
#include "engine/physics/RaycastHit.h"
#include "engine/render/Ray.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflection.h"
#include "engine/tween/Sequence.h"

#include <string>
#include <vector>

namespace engine
{
    class Camera;
    class Collider;
    class NavMeshAgent;
    class Renderer;
    class Transform;
}

class Bullet;

/// The player, seen in first person as a hand: a press throws the spell held in the hand along
/// the camera ray through the pointer and readies the next one; between zones it travels over
/// the navigation mesh, walking or jumping across the link, and reports its arrival. An upright,
/// living enemy entering its trigger during play loses the level. Hand parts are found by path:
/// "Hand", "Hand/InnerHand", "Hand/Bullet", "Hand/LaunchPos".
class Player : public SingletonMB<Player>
{
public:
    /// Run when a travel arrives: once at a walk's end, and once on landing after every jump.
    Vexa::Core::Event<> OnLinkComplete;
    /// Raised on every throw, as the hand swings.
    static inline Vexa::Core::Event<> OnThrow;
    /// Raised when a press fires a projectile, with the projectile's pool id.
    Vexa::Core::Event<const std::string&> OnProjectileFired;

    /// Registers the singleton, takes the agent and the main camera, finds the hand, switches the
    /// agent off.
    void Awake() override;
    /// Handles input in "game", then the travel.
    void Update() override;
    /// Faces the world's forward direction whatever the agent did.
    void LateUpdate() override;
    /// Loses the level when a harmful enemy touches the player.
    void OnTriggerEnter(engine::Collider& other) override;

    /// Ends any travel in progress (jump, path, pending arrival), switches the agent off and
    /// readies a projectile.
    void Setup();
    /// Takes a random spell of the level from the pool and puts it in the hand.
    void SetNewBullet();
    /// Press and release handling.
    void UpdateInputs();
    /// The hand's throw animation.
    void Throw();
    /// Hands every projectile taken so far back to the pool.
    void ClearBullets();
    /// Travels to the navigation-mesh point nearest `_position`.
    void GoTo(const engine::Vector3& _position, bool _checkLink, bool _shouldJump);
    /// Arrival test and jump handling.
    void UpdateNavMeshAgent();
    /// Loses the level when a living, standing enemy of the zone in play has walked up to the
    /// player, whether or not its ragdoll touches the trigger.
    void CheckEnemiesInside();

    /// The projectile held ready in the hand, or null.
    Bullet* CurrentBullet() const { return m_currentBullet.Get(); }
    /// Every projectile taken from the pool so far.
    const std::vector<engine::Ref<Bullet>>& Bullets() const { return m_bullets; }
    /// The aim ray of the last throw and what it hit.
    const engine::Ray& LastRay() const { return m_ray; }
    const engine::RaycastHit& LastHit() const { return m_raycastHit; }
    /// True while a jump across a link is under way.
    bool IsJumping() const { return m_isJumping; }
    /// The first-person hand (and the spell in it) is drawn: only in "game", the one state whose
    /// camera looks from the player's eye, and once the view has come to that camera (during the
    /// blend from the menu's, the hand would float in mid-screen).
    bool IsHandShown() const { return m_handShown; }

    template <class B>
    static void Reflect(engine::TypeBuilder<B>& b)
    {
        SingletonMB<Player>::Reflect(b);
    }

private:
    /// Turns the renderers of the hand and what it holds on or off.
    void ShowHand(bool _show);
    /// True unless a camera brain is still on its way to the camera of the present state, or
    /// has yet to start there.
    static bool ViewSettled();

    engine::Ref<engine::NavMeshAgent> m_navMeshAgent;
    engine::Ray m_ray;
    engine::RaycastHit m_raycastHit;
    engine::Ref<engine::Camera> m_camera;
    engine::Ref<engine::Transform> m_launchPos;
    engine::Ref<engine::Transform> m_hand;
    engine::Ref<engine::Transform> m_bullet;
    engine::Ref<engine::Transform> m_innerHand;
    std::vector<engine::Ref<Bullet>> m_bullets;
    engine::Ref<Bullet> m_currentBullet;
    engine::Vector3 m_initialHandPos{0.0f};
    engine::Quaternion m_initialHandRot{1, 0, 0, 0};
    engine::Sequence m_sequence;
    bool m_handShown = true;
    std::vector<engine::Renderer*> m_handRenderers;
    /// The jump across a link under way, if any.
    engine::Tween m_jump;
    bool m_shouldJump = false;
    bool m_isJumping = false;
    bool m_checkLink = false;
    /// A walking travel that reports its arrival has not arrived yet.
    bool m_arrivalPending = false;
};
