#pragma once

#include "engine/math/Math.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/LayerMaskField.h"
#include "engine/physics/RaycastHit.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflection.h"

namespace engine
{
    class VirtualCamera;
}

/// Keeps the play in sight from the "game" virtual camera on its object, which follows the player
/// at eye height:
/// - over an obstacle: when the eye would pass into one while the player travels, the camera
///   rises over its top and settles back once past it;
/// - at the sides: while a living enemy that can still reach the player closes in on one side of
///   the portrait view, the field of view widens until the enemy is inside it (never beyond
///   `m_maxFieldOfView`), then eases back. A wider view keeps every threat shootable where it
///   stands, which a marker at the edge would only point at.
/// Runs after every frame's updates, before the cameras are placed; changes nothing outside "game".
class GameCameraFraming : public engine::Behaviour
{
public:
    void Awake() override;
    void LateUpdate() override;

    /// The rise over obstacles now in effect. [Units: m]
    float Lift() const { return m_lift; }

    template <class B>
    static void Reflect(engine::TypeBuilder<B>& b)
    {
        b.Field("m_obstacleLayer", &GameCameraFraming::m_obstacleLayer);
        b.Field("m_clearance", &GameCameraFraming::m_clearance);
        b.Field("m_maxFieldOfView", &GameCameraFraming::m_maxFieldOfView);
        b.Field("m_watchDistance", &GameCameraFraming::m_watchDistance);
        b.Field("m_margin", &GameCameraFraming::m_margin);
    }

private:
    /// Highest obstacle top under the eye or just ahead of it, or -infinity.
    float ObstacleTop(const engine::Vector3& eye);
    /// Field of view that holds every nearby threat inside the view. [Units: degrees]
    float FieldOfViewForThreats(float baseFieldOfView) const;

    /// What the eye must not enter. [Default: "Obstacle"]
    engine::LayerMask m_obstacleLayer;
    /// Height kept above an obstacle's top. [Units: m] [Default: 0.5]
    float m_clearance = 0.5f;
    /// Widest vertical field of view for holding threats in view. [Units: degrees] [Default: 100]
    float m_maxFieldOfView = 100.0f;
    /// Enemies nearer than this count as closing in (about 3 s of a fast walk). [Units: m]
    /// [Default: 10]
    float m_watchDistance = 10.0f;
    /// Room kept between a held enemy and the view's side, as a share of the half width.
    /// [Range: 0 to 0.5] [Default: 0.15]
    float m_margin = 0.15f;

    engine::Ref<engine::VirtualCamera> m_camera;
    engine::Vector3 m_baseOffset{0.0f};
    float m_baseFieldOfView = 60.0f;
    float m_lift = 0.0f;
    engine::RaycastHit m_hit;
};
