#include "gameplay/GameCameraFraming.h"

#include "core/StateManager.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "engine/ui/Screen.h"
#include "engine/vcam/VirtualCamera.h"
#include "gameplay/Enemy.h"
#include "gameplay/LevelManager.h"
#include "gameplay/Zone.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    /// How fast the camera rises over an obstacle and settles back. [Units: m/s]
    constexpr float c_RiseSpeed = 8.0f;
    constexpr float c_SettleSpeed = 3.0f;
    /// How fast the field of view opens for a threat and closes after it. [Units: degrees/s]
    constexpr float c_OpenSpeed = 60.0f;
    constexpr float c_CloseSpeed = 15.0f;
    /// How far above the eye the look-down for obstacles starts, and where ahead of the eye it
    /// looks as well (the near plane reaches a little forward). [Units: m]
    constexpr float c_ProbeHeight = 6.0f;
    constexpr float c_ProbeAhead[] = {0.0f, 0.5f, 1.0f};
    /// A standing enemy's height above its feet. [Units: m]
    constexpr float c_EnemyHeight = 1.8f;
    /// Nearer than this in depth an enemy is beside the eye: no view holds it. [Units: m]
    constexpr float c_NearestHeld = 1.0f;

    bool InGame()
    {
        const Vexa::Core::StateManager* states = Vexa::Core::StateManager::Instance();
        return states && states->CurrentState() == "game";
    }

    float Approach(float current, float target, float up, float down, float dt)
    {
        if (target > current)
            return std::min(target, current + up * dt);
        return std::max(target, current - down * dt);
    }
}

void GameCameraFraming::Awake()
{
    m_camera = GetComponent<engine::VirtualCamera>();
    if (m_obstacleLayer.Value == 0)
        m_obstacleLayer = engine::LayerMask::GetMask({"Obstacle"});
    if (engine::VirtualCamera* camera = m_camera.Get())
    {
        m_baseOffset = camera->GetFollowOffset();
        m_baseFieldOfView = camera->GetFieldOfView();
    }
}

float GameCameraFraming::ObstacleTop(const engine::Vector3& eye)
{
    float top = -std::numeric_limits<float>::infinity();
    for (float ahead : c_ProbeAhead)
    {
        const engine::Vector3 point = eye + engine::math::c_Forward * ahead;
        // Down from above the eye to a little below it: what the eye would be inside, or skim.
        const engine::Vector3 from = point + engine::Vector3(0.0f, c_ProbeHeight, 0.0f);
        if (engine::Physics::Raycast(from, -engine::math::c_Up, c_ProbeHeight + m_clearance, m_hit, m_obstacleLayer))
            top = std::max(top, m_hit.point.y);
    }
    return top;
}

float GameCameraFraming::FieldOfViewForThreats(float baseFieldOfView) const
{
    const engine::Camera* view = engine::Camera::Main();
    const LevelManager* levels = LevelManager::Instance();
    const Zone* zone = levels ? levels->GetCurrentZone() : nullptr;
    const int height = engine::Screen::Height();
    if (!view || !zone || height <= 0)
        return baseFieldOfView;
    const float aspect = static_cast<float>(engine::Screen::Width()) / static_cast<float>(height);
    const engine::Transform& eye = view->GetTransform();
    const engine::Quaternion toView = glm::inverse(eye.GetRotation());
    const engine::Vector3 eyePosition = eye.GetPosition();
    float widest = 0.0f;
    for (const engine::Ref<Enemy>& ref : zone->Enemies())
    {
        const Enemy* enemy = ref.Get();
        if (!enemy || enemy->CurrentHealth() <= 0 || !enemy->IsHarmful())
            continue;
        const engine::NavMeshAgent* agent = enemy->Agent();
        const engine::Vector3 feet = agent ? agent->GetTransform().GetPosition() : enemy->GetTransform().GetPosition();
        if (engine::math::Distance(feet, eyePosition) > m_watchDistance)
            continue;
        for (float up : {0.0f, c_EnemyHeight})
        {
            const engine::Vector3 local = toView * (feet + engine::Vector3(0.0f, up, 0.0f) - eyePosition);
            if (local.z < c_NearestHeld)
                continue;
            widest = std::max(widest, std::fabs(local.x) / local.z);
        }
    }
    if (widest <= 0.0f)
        return baseFieldOfView;
    // The horizontal half-angle the enemy needs, with room to spare, turned into a vertical field.
    const float halfWidth = widest / (1.0f - m_margin);
    const float needed = glm::degrees(2.0f * std::atan(halfWidth / aspect));
    return std::clamp(needed, baseFieldOfView, std::max(baseFieldOfView, m_maxFieldOfView));
}

void GameCameraFraming::LateUpdate()
{
    engine::VirtualCamera* camera = m_camera.Get();
    if (!camera)
        return;
    const float dt = engine::Time::DeltaTime();
    float liftTarget = 0.0f;
    float fovTarget = m_baseFieldOfView;
    if (InGame())
    {
        if (const engine::Transform* follow = camera->GetFollow())
        {
            const engine::Vector3 eye = follow->GetPosition() + m_baseOffset;
            const float top = ObstacleTop(eye);
            if (std::isfinite(top))
                liftTarget = std::max(0.0f, top + m_clearance - eye.y);
        }
        fovTarget = FieldOfViewForThreats(m_baseFieldOfView);
    }
    m_lift = Approach(m_lift, liftTarget, c_RiseSpeed, c_SettleSpeed, dt);
    camera->SetFollowOffset(m_baseOffset + engine::Vector3(0.0f, m_lift, 0.0f));
    camera->SetFieldOfView(Approach(camera->GetFieldOfView(), fovTarget, c_OpenSpeed, c_CloseSpeed, dt));
}
