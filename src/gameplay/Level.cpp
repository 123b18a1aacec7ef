#include "gameplay/Level.h"

#include "core/PoolIds.h"
#include "engine/assets/Resources.h"
#include "engine/nav/NavMeshLink.h"
#include "engine/render/SkyMaterial.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "gameplay/Enemy.h"
#include "gameplay/Obstacle.h"
#include "gameplay/Zone.h"

#include <algorithm>

namespace
{
    // Bounds no authored level comes near, so that a broken asset is refused rather than built.
    constexpr int c_MaxZones = 100;
    constexpr int c_MaxPerZone = 100;

    constexpr const char* c_ZoneParts[] = {"Mesh", "ShootPoint", "EndPoint", "Spawners/Enemies", "Spawners/Obstacles"};

    int ObstacleSpawnerCount(const Zone& zone)
    {
        const engine::Transform* spawners = zone.GetTransform().Find("Spawners/Obstacles");
        return spawners ? spawners->GetChildCount() : 0;
    }
}

std::string Level::CheckZoneTemplate(const Zone& zone)
{
    for (const char* part : c_ZoneParts)
    {
        if (!zone.GetTransform().Find(part))
            return "the zone template \"" + zone.GetGameObject().GetName() + "\" has no child \"" + part + "\"";
    }
    if (zone.GetTransform().Find("Spawners/Enemies")->GetChildCount() == 0)
        return "the zone template \"" + zone.GetGameObject().GetName() + "\" has no enemy spawn point";
    return {};
}

bool Level::OnLoaded(std::string& error)
{
    // The assembly trusts its data; whatever would leave it without a pick is refused here, when
    // the content is read, rather than in the middle of a level.
    if (ZoneCount.min < 1)
    {
        error = "ZoneCount.min: must be at least 1 (a level has at least one zone)";
        return false;
    }
    // Far more than a level plays, yet a bound: each zone is built, baked and kept in memory.
    if (ZoneCount.max > c_MaxZones + 1)
    {
        error = "ZoneCount.max: at most " + std::to_string(c_MaxZones + 1) + " (a level has at most " +
                std::to_string(c_MaxZones) + " zones)";
        return false;
    }
    const int mostZones = std::max(ZoneCount.min, ZoneCount.max - 1);
    const bool needsRandomZone = !ZoneEndPrefab || mostZones > 1;
    if (needsRandomZone && ZonePrefabs.empty())
    {
        error = "ZonePrefabs: at least one zone template is needed";
        return false;
    }
    bool anyObstacleSpawner = false;
    for (size_t i = 0; i < ZonePrefabs.size(); ++i)
    {
        if (!ZonePrefabs[i])
        {
            error = "ZonePrefabs[" + std::to_string(i) + "]: no zone template";
            return false;
        }
        if (std::string problem = CheckZoneTemplate(*ZonePrefabs[i]); !problem.empty())
        {
            error = "ZonePrefabs[" + std::to_string(i) + "]: " + problem;
            return false;
        }
        anyObstacleSpawner = anyObstacleSpawner || ObstacleSpawnerCount(*ZonePrefabs[i]) > 0;
    }
    if (ZoneEndPrefab)
    {
        if (std::string problem = CheckZoneTemplate(*ZoneEndPrefab); !problem.empty())
        {
            error = "ZoneEndPrefab: " + problem;
            return false;
        }
        anyObstacleSpawner = anyObstacleSpawner || ObstacleSpawnerCount(*ZoneEndPrefab) > 0;
    }
    if (mostZones > 1 && !LinkPrefab)
    {
        error = "LinkPrefab: a level of more than one zone needs a link template";
        return false;
    }
    if (Enemies.empty() || std::any_of(Enemies.begin(), Enemies.end(), [](const auto& e) { return !e; }))
    {
        error = "Enemies: at least one enemy template is needed, and every entry must be one";
        return false;
    }
    // A zone only moves on when one of its enemies dies: with a minimum of 0 a zone can be drawn
    // empty, and the level would stand there for good.
    if (MinimumEnemiesPerZone < 1)
    {
        error = "MinimumEnemiesPerZone: must be at least 1, or a zone may get no enemy and never be left";
        return false;
    }
    if (MinimumEnemiesPerZone > c_MaxPerZone)
    {
        error = "MinimumEnemiesPerZone: at most " + std::to_string(c_MaxPerZone);
        return false;
    }
    if (MinimumObstaclesPerZone < 0 || MinimumObstaclesPerZone > c_MaxPerZone)
    {
        error = "MinimumObstaclesPerZone: must be 0 to " + std::to_string(c_MaxPerZone);
        return false;
    }
    if (anyObstacleSpawner && Obstacles.empty())
    {
        error = "Obstacles: the zones have obstacle spawn points, so at least one obstacle template is needed";
        return false;
    }
    for (size_t i = 0; i < Obstacles.size(); ++i)
    {
        if (!Obstacles[i])
        {
            error = "Obstacles[" + std::to_string(i) + "]: no obstacle template";
            return false;
        }
    }
    // Every asset comes round again from the second level on, so each needs its skies.
    if (Skyboxes.empty() || std::any_of(Skyboxes.begin(), Skyboxes.end(), [](const auto& s) { return !s; }))
    {
        error = "Skyboxes: at least one sky material is needed, and every entry must be one";
        return false;
    }
    if (Bullets.empty())
    {
        error = "Bullets: at least one projectile pool id is needed";
        return false;
    }
    if (auto ids = engine::Resources::Load<Vexa::Tools::Pool::PoolIds>("PoolIds"))
    {
        for (size_t i = 0; i < Bullets.size(); ++i)
        {
            if (!ids->Exists(Bullets[i]))
            {
                error = "Bullets[" + std::to_string(i) + "]: \"" + engine::QuoteForError(Bullets[i]) + "\" is not in resources/PoolIds.json";
                return false;
            }
        }
    }
    return true;
}
