#pragma once

#include "engine/scene/Behaviour.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflection.h"

#include <vector>

namespace engine
{
    class Transform;
}

class Enemy;
class Obstacle;

/// One arena of a level, on the root of a zone template: the ground ("Mesh"), the point the
/// player fights from ("ShootPoint"), the start of the way on ("EndPoint") and the spawn points
/// below "Spawners/Enemies" and "Spawners/Obstacles". The level assembly copies a template, then
/// has the copy place its enemies and obstacles as children of its spawn points, so they go with
/// the zone. Enemies stay in `m_enemies` after they die; the zone never removes them.
class Zone : public engine::Behaviour
{
public:
    /// Finds its parts, collects the spawn points, turns and mirrors the ground.
    void Awake() override;

    /// Where the player stands while fighting this zone.
    engine::Transform* ShootPoint() const { return m_shootPoint.Get(); }
    /// Where the link to the next zone starts.
    engine::Transform* EndPoint() const { return m_endPoint.Get(); }

    /// Places this zone's enemies on random spawn points; `_boss` (may be null) comes first.
    void SetupEnemies(const std::vector<engine::Ref<Enemy>>& _enemies, Enemy* _boss, int _minEnemyCount);
    /// Places this zone's obstacles on random spawn points.
    void SetupObstacles(const std::vector<engine::Ref<Obstacle>>& _obstacles, int _minObstacleCount);
    /// Sends every placed enemy, dead ones included, towards the player.
    void EnableEnemies();
    /// True when no placed enemy has health left (and for a zone without enemies).
    bool IsCleared() const;
    /// Number of placed enemies with health left.
    int RemainingEnemies() const;
    /// Every enemy placed here, in placement order.
    const std::vector<engine::Ref<Enemy>>& Enemies() const { return m_enemies; }
    /// How many obstacles `SetupObstacles` placed.
    int ObstacleCount() const { return m_obstacleCount; }

    template <class B>
    static void Reflect(engine::TypeBuilder<B>& b)
    {
        b.Field("m_shouldRotate", &Zone::m_shouldRotate);
        b.Field("m_shouldFlip", &Zone::m_shouldFlip);
    }

private:
    /// Turn the ground to a random whole-degree heading on creation. [Default: false]
    bool m_shouldRotate = false;
    /// Mirror the ground along x on creation, one time in two. [Default: false]
    bool m_shouldFlip = false;

    engine::Ref<engine::Transform> m_mesh;
    engine::Ref<engine::Transform> m_shootPoint;
    engine::Ref<engine::Transform> m_endPoint;
    /// Spawn points not used yet.
    std::vector<engine::Ref<engine::Transform>> m_enemySpawners;
    std::vector<engine::Ref<engine::Transform>> m_obstacleSpawners;
    std::vector<engine::Ref<Enemy>> m_enemies;
    int m_obstacleCount = 0;
};
