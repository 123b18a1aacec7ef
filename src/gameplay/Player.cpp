#include "gameplay/Player.h"

#include "core/ListUtils.h"
#include "core/Pool.h"
#include "core/StateManager.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshHit.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "engine/tween/Tweens.h"
#include "engine/vcam/CameraBrain.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UIInput.h"
#include "fx/CameraManager.h"
#include "gameplay/Bullet.h"
#include "gameplay/Enemy.h"
#include "gameplay/Level.h"
#include "gameplay/LevelManager.h"
#include "gameplay/Zone.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    /// Share of the way from the hand's present position to the pointer's lean target. [Default: 0.9]
    constexpr float c_LeanShare = 0.9f;
    /// Hand offset per pixel of pointer distance from the screen's centre. [Units: m/px]
    constexpr float c_LeanPerPixel = 0.001f;
    /// How far the aim ray looks for a target. [Units: m]
    constexpr float c_AimDistance = 100.0f;
    /// Return of the hand to rest after a release. [Units: s]
    constexpr float c_ReleaseDuration = 0.2f;
    /// The throw: wind-up angle, forward swing angle and time, return time. [Units: degrees, s]
    constexpr float c_WindUpAngle = -35.0f;
    constexpr float c_SwingAngle = 20.0f;
    constexpr float c_SwingDuration = 0.5f;
    constexpr float c_BackDuration = 0.2f;
    /// How far from a travel target the navigation mesh is looked for. [Units: m]
    constexpr float c_TravelSampleDistance = 50.0f;
    /// The jump across a link. [Units: m, s]
    constexpr float c_JumpHeight = 5.0f;
    constexpr float c_JumpDuration = 1.0f;
    /// How near an enemy's walking character reaches the player without a trigger to say. [Units: m]
    constexpr float c_DefaultReach = 0.7f;
    constexpr float c_DefaultReachHeight = 2.0f;

    Vexa::Core::StateManager* States() { return Vexa::Core::StateManager::Instance(); }

    bool InState(std::string_view state)
    {
        const Vexa::Core::StateManager* states = States();
        return states && states->CurrentState() == state;
    }

    /// Where the primary pointer went down this frame; the last known position when it did not.
    engine::Vector2 PressPosition()
    {
        for (const engine::PointerEvent& e : engine::Input::FrameEvents())
        {
            if (e.PointerId == 0 && e.Type == engine::PointerEventType::Down)
                return e.Position;
        }
        return engine::Input::PointerPosition();
    }
}

void Player::Awake()
{
    SingletonMB<Player>::Awake();
    m_navMeshAgent = GetComponent<engine::NavMeshAgent>();
    m_camera = engine::Camera::Main();
    engine::Transform& root = GetTransform();
    m_launchPos = root.Find("Hand/LaunchPos");
    m_hand = root.Find("Hand");
    m_bullet = root.Find("Hand/Bullet");
    m_innerHand = root.Find("Hand/InnerHand");
    if (m_hand)
        m_initialHandPos = m_hand->GetLocalPosition();
    if (m_innerHand)
        m_initialHandRot = m_innerHand->GetLocalRotation();
    if (m_navMeshAgent)
        m_navMeshAgent->SetEnabled(false);
}

void Player::Update()
{
    if (InState("game"))
    {
        UpdateInputs();
        CheckEnemiesInside();
    }
    UpdateNavMeshAgent();
}

void Player::CheckEnemiesInside()
{
    // The walking character counts as well as its ragdoll: a ragdoll that a fall left stuck
    // below the ground follows the character under the player's feet and never touches the
    // trigger, and the enemy would stand there for ever. (One that got up where it lay against
    // the player is caught here too: its parts entered the trigger while it was harmless.)
    const LevelManager* levels = LevelManager::Instance();
    const Zone* zone = levels ? levels->GetCurrentZone() : nullptr;
    if (!zone)
        return;
    float reach = c_DefaultReach;
    float height = c_DefaultReachHeight;
    if (const auto* trigger = GetComponent<engine::CapsuleCollider>())
    {
        reach = trigger->GetRadius();
        height = trigger->GetHeight();
    }
    const engine::Vector3 position = GetTransform().GetPosition();
    for (const engine::Ref<Enemy>& ref : zone->Enemies())
    {
        const Enemy* enemy = ref.Get();
        const engine::NavMeshAgent* agent = enemy ? enemy->Agent() : nullptr;
        if (!agent || !agent->IsEnabled() || enemy->CurrentHealth() <= 0 || !enemy->IsHarmful())
            continue;
        const engine::Vector3 offset = agent->GetTransform().GetPosition() - position;
        if (offset.x * offset.x + offset.z * offset.z <= reach * reach && offset.y > -height && offset.y < height)
        {
            States()->ChangeState("failed");
            return;
        }
    }
}

void Player::LateUpdate()
{
    // The menu, success and failure cameras look at the player from outside: a hand floating in
    // front of them would hide the play (and the screens' buttons). Coming into play, the hand
    // waits for the view to reach the eye.
    if (const bool show = InState("game") && ViewSettled(); show != m_handShown)
        ShowHand(show);
    // Whatever the agent turned while walking, the view looks down the level.
    GetTransform().SetRotation(engine::math::LookRotation(engine::math::c_Forward, engine::math::c_Up));
}

void Player::OnTriggerEnter(engine::Collider& other)
{
    if (!InState("game"))
        return;
    const Enemy* enemy = other.GetGameObject().GetComponentInParent<Enemy>();
    // A knocked-down enemy lying against the player is no threat; only one standing is.
    if (enemy && enemy->CurrentHealth() > 0 && enemy->IsHarmful())
        States()->ChangeState("failed");
}

bool Player::ViewSettled()
{
    // The state's switch picks its camera at once; the brain takes it up at the next camera
    // update and then blends to it.
    const auto* cameras = Vexa::FX::CameraManager::Instance();
    const engine::CameraBrain* brain = cameras ? cameras->GetBrain() : nullptr;
    if (!brain || !cameras->UsesVirtualCameras() || !cameras->GetCurrentCamera())
        return true;
    return brain->ActiveVirtualCamera() == cameras->GetCurrentCamera() && !brain->IsBlending();
}

void Player::ShowHand(bool _show)
{
    m_handShown = _show;
    if (!m_hand)
        return;
    m_handRenderers.clear();
    m_hand->GetGameObject().GetComponentsInChildren<engine::Renderer>(m_handRenderers, true);
    for (engine::Renderer* renderer : m_handRenderers)
        renderer->SetEnabled(_show);
}

void Player::Setup()
{
    // A travel still under way belongs to the old level: its jump would carry the player back
    // there and its arrival would start a zone of the new one.
    m_jump.Kill(false);
    m_isJumping = false;
    m_checkLink = false;
    m_shouldJump = false;
    m_arrivalPending = false;
    if (engine::NavMeshAgent* agent = m_navMeshAgent.Get())
    {
        if (agent->IsActiveAndEnabled())
            agent->ResetPath();
        agent->SetEnabled(false);
    }
    // Room for every copy the pool holds, each listed the first time it comes to the hand, and
    // flown from under the level's root.
    const size_t copies = engine::Engine::Get().GetScene().FindObjectsOfType<Bullet>(true).size();
    m_bullets.reserve(copies);
    engine::Transform& root = GetTransform().Root();
    root.ReserveChildren(root.GetChildCount() + static_cast<int>(copies));
    SetNewBullet();
}

void Player::SetNewBullet()
{
    const LevelManager* levels = LevelManager::Instance();
    const Level* level = levels ? levels->CurrentLevel().get() : nullptr;
    if (!level || level->Bullets.empty())
    {
        engine::Log::Warning("[Player] the current level lists no Bullets to throw");
        return;
    }
    auto* pool = Vexa::Tools::Pool::Pool::Instance();
    if (!pool)
    {
        engine::Log::Warning("[Player] no Pool in the scene to take a projectile from");
        return;
    }
    const std::string& id = ListUtils::Random(level->Bullets);
    Vexa::Tools::Pool::Poolable* pooled = pool->GetObject(id);
    auto* bullet = dynamic_cast<Bullet*>(pooled);
    if (!bullet)
    {
        engine::Log::Error("[Player] pool id " + id + " of the level's Bullets yields no Bullet");
        if (pooled)
            pool->PoolObject(pooled);
        return;
    }
    engine::Transform& transform = bullet->GetTransform();
    transform.SetParent(m_bullet.Get(), true);
    transform.SetLocalPosition(engine::Vector3(0.0f));
    transform.SetLocalRotation(engine::math::Identity());
    bullet->Disable();
    m_currentBullet = bullet;
    // A copy last hidden in the hand (or shown in flight) takes the hand's present look.
    ShowHand(m_handShown);
    // A copy that comes round again is already listed; listing it once keeps ClearBullets' work,
    // and the list, as large as the pool rather than as the number of throws.
    if (std::find(m_bullets.begin(), m_bullets.end(), bullet) == m_bullets.end())
        m_bullets.emplace_back(bullet);
}

void Player::UpdateInputs()
{
    // A press that the UI took (a button, the settings, a screen fading in or out) is not a
    // throw, and neither is one while the game is paused (the settings view opening over it).
    if (engine::Input::GetPointerDown() && !engine::UIInput::PressTakenByUI() && engine::Time::TimeScale() > 0.0f)
    {
        m_sequence.Kill(false);
        const engine::Vector2 pointer = PressPosition();
        if (m_hand)
        {
            const int width = engine::Screen::Width();
            const int height = engine::Screen::Height();
            const engine::Vector3 target =
                m_initialHandPos + engine::Vector3((pointer.x - static_cast<float>(width / 2)) * c_LeanPerPixel,
                                                   (pointer.y - static_cast<float>(height / 2)) * c_LeanPerPixel, 0.0f);
            const engine::Vector3 current = m_hand->GetLocalPosition();
            m_hand->SetLocalPosition(current + (target - current) * c_LeanShare);
        }
        // The camera may have come up after the player did.
        if (!m_camera)
            m_camera = engine::Camera::Main();
        Bullet* bullet = m_currentBullet.Get();
        if (m_camera && bullet)
        {
            m_ray = m_camera->ScreenPointToRay(pointer);
            engine::Transform& transform = bullet->GetTransform();
            transform.SetParent(&GetTransform().Root(), true);
            if (m_launchPos)
                transform.SetPosition(m_launchPos->GetPosition());
            engine::Vector3 target;
            if (engine::Physics::Raycast(m_ray.Origin, m_ray.Direction, c_AimDistance, m_raycastHit, bullet->ShootLayer()))
            {
                target = m_raycastHit.point;
            }
            else
            {
                m_raycastHit = engine::RaycastHit{};
                target = m_ray.GetPoint(c_AimDistance);
            }
            bullet->Fire(target);
            OnProjectileFired.Invoke(bullet->GetPoolId());
        }
        else if (!m_camera)
        {
            engine::Log::Warning("[Player] no main camera to aim through");
        }
        SetNewBullet();
        Throw();
        return;
    }
    if (engine::Input::GetPointerUp() && m_hand)
    {
        // The throw animation that m_sequence referred to plays on; only the reference moves.
        m_sequence = engine::Tweens::CreateSequence();
        m_sequence.Append(engine::Tweens::LocalMove(*m_hand, m_initialHandPos, c_ReleaseDuration));
    }
}

void Player::Throw()
{
    OnThrow.Invoke();
    m_sequence.Kill(false);
    if (!m_innerHand)
        return;
    m_innerHand->SetLocalRotation(engine::math::Euler(c_WindUpAngle, 0.0f, 0.0f));
    // The holder (with the next projectile in it) is hidden during the forward swing.
    engine::Ref<engine::Transform> holder = m_bullet;
    engine::Tween swing = engine::Tweens::LocalRotate(*m_innerHand, engine::Vector3(c_SwingAngle, 0.0f, 0.0f), c_SwingDuration);
    swing.OnStart([holder] {
        if (holder)
            holder->GetGameObject().SetActive(false);
    });
    swing.OnComplete([holder] {
        if (holder)
            holder->GetGameObject().SetActive(true);
    });
    m_sequence = engine::Tweens::CreateSequence();
    m_sequence.Append(swing);
    m_sequence.Append(engine::Tweens::LocalRotate(*m_innerHand, m_initialHandRot, c_BackDuration));
    // Whether or not the press is still held (a tap may press and lift within one frame), the hand
    // comes back from its lean to where the whole of it, and the next spell, is in view.
    if (m_hand)
        m_sequence.Join(engine::Tweens::LocalMove(*m_hand, m_initialHandPos, c_BackDuration));
}

void Player::ClearBullets()
{
    auto* pool = Vexa::Tools::Pool::Pool::Instance();
    if (!pool)
        return;
    // The pool leaves alone the ones it already holds, so flying, held and idle copies can all go.
    for (const engine::Ref<Bullet>& bullet : m_bullets)
    {
        if (bullet)
            pool->PoolObject(bullet.Get());
    }
    m_currentBullet.Reset();
}

void Player::GoTo(const engine::Vector3& _position, bool _checkLink, bool _shouldJump)
{
    m_shouldJump = _shouldJump;
    m_checkLink = _checkLink;
    m_arrivalPending = _checkLink;
    if (!m_navMeshAgent)
        return;
    m_navMeshAgent->SetEnabled(true);
    // A jumping travel stops at the link so that the jump can carry the player across.
    m_navMeshAgent->SetAutoTraverseOffMeshLink(!_shouldJump);
    engine::NavMeshHit hit;
    if (engine::NavMesh::SamplePosition(_position, hit, c_TravelSampleDistance, engine::NavMesh::c_AllAreas))
        m_navMeshAgent->SetDestination(hit.Position);
}

void Player::UpdateNavMeshAgent()
{
    engine::NavMeshAgent* agent = m_navMeshAgent.Get();
    if (!agent || !agent->IsActiveAndEnabled())
        return;

    const engine::Vector3 velocity = agent->GetVelocity();
    const float speedSquared = velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z;
    const bool standing = !agent->HasPath() || std::fabs(speedSquared) < std::numeric_limits<float>::min();
    // Once per travel: the zone it starts sends its enemies at the player, and sending them again
    // every frame would keep them from ever closing in.
    if (agent->GetRemainingDistance() <= agent->GetStoppingDistance() && standing && !m_shouldJump && m_arrivalPending)
    {
        m_arrivalPending = false;
        OnLinkComplete.Invoke();
    }

    if (agent->IsOnOffMeshLink() && !m_isJumping && m_shouldJump)
    {
        m_isJumping = true;
        const engine::Vector3 end = agent->GetCurrentOffMeshLinkData().End;
        m_jump = engine::Tweens::Jump(GetTransform(), end, c_JumpHeight, 1, c_JumpDuration);
        m_jump.OnComplete([this] {
            m_isJumping = false;
            if (engine::NavMeshAgent* crossing = m_navMeshAgent.Get())
                crossing->CompleteOffMeshLink();
            if (m_checkLink)
                OnLinkComplete.Invoke();
        });
    }
}
