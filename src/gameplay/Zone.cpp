/*
 * Fills an arena from its template: Awake gathers the spawn points, the setup calls draw from them
 * at random and instantiate enemies and obstacles under them, and the remaining methods set the
 * enemies walking and count those alive. Each draw removes its point from the list, so a point is
 * not drawn again, and Awake must run before either setup call or there is nothing to draw from.
 * Dead enemies stay listed, so clearance is judged by health rather than by list length.
 */
#include "gameplay/Zone.h"

#include "core/ListUtils.h"
#include "engine/log/Log.h"
#include "engine/math/Random.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "gameplay/Enemy.h"
#include "gameplay/Obstacle.h"

namespace
{
    void CollectChildren(engine::Transform* parent, std::vector<engine::Ref<engine::Transform>>& out)
    {
        if (!parent)
            return;
        for (engine::Transform* child : parent->Children())
            out.emplace_back(child);
    }

    /// How many of `spawnerCount` points get something: from the minimum (capped at the number of
    /// points) up to one less than the number of points, so the last point stays empty unless the
    /// minimum reaches it.
    int DrawCount(int minCount, int spawnerCount)
    {
        // With 5 points, a minimum of 2 gives 2, 3 or 4, while a minimum of 7 is capped to 5 and
        // uses every point.
        const int lowest = std::min(minCount, spawnerCount);
        return engine::Random::Range(lowest, spawnerCount);
    }

    /// Takes a random point out of the unused ones.
    engine::Transform* TakeSpawner(std::vector<engine::Ref<engine::Transform>>& spawners)
    {
        // The upper bound is exclusive, so the index is valid as long as the list is not empty;
        // both callers draw at most as many times as there are points.
        const int index = engine::Random::Range(0, static_cast<int>(spawners.size()));
        engine::Transform* spawner = spawners[static_cast<size_t>(index)].Get();
        spawners.erase(spawners.begin() + index);
        return spawner;
    }
}

void Zone::Awake()
{
    engine::Transform& root = GetTransform();
    m_mesh = root.Find("Mesh");
    m_shootPoint = root.Find("ShootPoint");
    m_endPoint = root.Find("EndPoint");
    CollectChildren(root.Find("Spawners/Enemies"), m_enemySpawners);
    CollectChildren(root.Find("Spawners/Obstacles"), m_obstacleSpawners);

    // Only the ground turns: the points stay where the template put them.
    if (m_shouldRotate && m_mesh)
        m_mesh->SetLocalRotation(engine::math::Euler(0.0f, static_cast<float>(engine::Random::Range(0, 360)), 0.0f));
    if (m_shouldFlip && m_mesh && engine::Random::Range(0.0f, 1.0f) < 0.5f)
        m_mesh->SetLocalScale(engine::Vector3(-1.0f, 1.0f, 1.0f));
}

void Zone::SetupEnemies(const std::vector<engine::Ref<Enemy>>& _enemies, Enemy* _boss, int _minEnemyCount)
{
    const int count = DrawCount(_minEnemyCount, static_cast<int>(m_enemySpawners.size()));
    for (int k = 0; k < count; ++k)
    {
        engine::Transform* spawner = TakeSpawner(m_enemySpawners);
        // Only the first draw can be the boss; with one given, an empty template list matters only
        // from the second draw on.
        const Enemy* source = (k == 0 && _boss) ? _boss : nullptr;
        if (!source)
        {
            if (_enemies.empty())
            {
                engine::Log::Error("[Zone] " + GetGameObject().GetName() + ": no enemy template to place");
                return;
            }
            source = ListUtils::Random(_enemies).Get();
        }
        // A null entry still costs its point: the draw is spent and fewer enemies than `count` are
        // placed.
        if (!spawner || !source)
            continue;
        Enemy* enemy = engine::Instantiate(*source, spawner);
        enemy->Setup(this);
        if (m_shootPoint)
            enemy->GetTransform().LookAt(m_shootPoint->GetPosition(), engine::math::c_Up);
        m_enemies.emplace_back(enemy);
    }
}

void Zone::SetupObstacles(const std::vector<engine::Ref<Obstacle>>& _obstacles, int _minObstacleCount)
{
    const int count = DrawCount(_minObstacleCount, static_cast<int>(m_obstacleSpawners.size()));
    for (int k = 0; k < count; ++k)
    {
        engine::Transform* spawner = TakeSpawner(m_obstacleSpawners);
        if (_obstacles.empty())
        {
            engine::Log::Error("[Zone] " + GetGameObject().GetName() + ": no obstacle template to place");
            return;
        }
        const Obstacle* source = ListUtils::Random(_obstacles).Get();
        if (spawner && source && engine::Instantiate(*source, spawner))
            ++m_obstacleCount;
    }
}

void Zone::EnableEnemies()
{
    for (const engine::Ref<Enemy>& enemy : m_enemies)
    {
        if (enemy)
            enemy->Walk();
    }
}

bool Zone::IsCleared() const { return RemainingEnemies() == 0; }

int Zone::RemainingEnemies() const
{
    int remaining = 0;
    for (const engine::Ref<Enemy>& enemy : m_enemies)
    {
        // A reference that no longer resolves counts as dead, so it cannot hold up clearance.
        if (enemy && enemy->CurrentHealth() > 0)
            ++remaining;
    }
    return remaining;
}
