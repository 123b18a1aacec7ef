#pragma once

#include "core/IdAttribute.h"
#include "core/MinMaxInt.h"
#include "engine/math/Math.h"
#include "engine/nav/NavMeshLink.h"
#include "engine/render/SkyMaterial.h"
#include "engine/scene/Asset.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflection.h"
#include "gameplay/Enemy.h"
#include "gameplay/Obstacle.h"
#include "gameplay/Zone.h"

#include <memory>
#include <string>
#include <vector>

/// How one level is assembled: which zone templates to chain and how far apart, the enemies, boss
/// and obstacles they may hold, the link that joins two zones, how the player crosses it, the
/// spells of the level, the water and the skies. Read from content/levels/NAME.json and shared;
/// nothing changes it at run time. Positions are world units; the chain runs along +z.
class Level : public engine::Asset
{
public:
    /// Ordinary zones; each zone is a random pick (with replacement), except possibly the last.
    std::vector<engine::Ref<Zone>> ZonePrefabs;
    /// Template of the last zone; when unset the last zone is an ordinary pick. [Default: none]
    engine::Ref<Zone> ZoneEndPrefab;
    /// Number of zones, drawn once per assembly. [Default: 3 to 4, 4 excluded]
    Vexa::Types::MinMaxInt ZoneCount{3, 4};
    /// Step from one zone to the next: x and y are the largest random deviations (either sign),
    /// z the fixed step forward. [Units: m] [Default: (0, −5, 30)]
    engine::Vector3 ZoneOffset{0.0f, -5.0f, 30.0f};
    /// Height of the first zone. [Units: m] [Default: 0]
    float InitialYOffset = 0.0f;
    /// Copied once per zone change to join the cleared zone to the next. [Default: none]
    engine::Ref<engine::NavMeshLink> LinkPrefab;
    /// The player jumps across each link instead of walking it. [Default: false]
    bool JumpBetweenZones = false;
    /// Placed as the first enemy of the last zone. [Default: none]
    engine::Ref<Enemy> Boss;
    /// Enemies every zone draws from.
    std::vector<engine::Ref<Enemy>> Enemies;
    /// Lower bound of a zone's enemy count. [Default: 2]
    int MinimumEnemiesPerZone = 2;
    /// Obstacles every zone draws from.
    std::vector<engine::Ref<Obstacle>> Obstacles;
    /// Lower bound of a zone's obstacle count. [Default: 0]
    int MinimumObstaclesPerZone = 0;
    /// Pool ids of the projectiles the player may throw; each new one is a random pick.
    std::vector<std::string> Bullets;
    /// The id list of `Bullets`.
    static constexpr IdAttribute c_BulletsIdList{"PoolIds"};
    /// Whether the scene's water is shown during this level. [Default: false]
    bool ShowWater = false;
    /// Skies to choose from at random, from the second level on.
    std::vector<std::shared_ptr<engine::SkyMaterial>> Skyboxes;

    /// Refuses a level the assembly could not build: no zone to pick, no enemy, no link, no sky,
    /// no spell, or a zone template without its parts. The message names the field.
    bool OnLoaded(std::string& error) override;

    template <class B>
    static void Reflect(engine::TypeBuilder<B>& b)
    {
        b.Field("ZonePrefabs", &Level::ZonePrefabs);
        b.Field("ZoneEndPrefab", &Level::ZoneEndPrefab);
        b.Field("ZoneCount", &Level::ZoneCount);
        b.Field("ZoneOffset", &Level::ZoneOffset);
        b.Field("InitialYOffset", &Level::InitialYOffset);
        b.Field("LinkPrefab", &Level::LinkPrefab);
        b.Field("JumpBetweenZones", &Level::JumpBetweenZones);
        b.Field("Boss", &Level::Boss);
        b.Field("Enemies", &Level::Enemies);
        b.Field("MinimumEnemiesPerZone", &Level::MinimumEnemiesPerZone);
        b.Field("Obstacles", &Level::Obstacles);
        b.Field("MinimumObstaclesPerZone", &Level::MinimumObstaclesPerZone);
        b.IdField("Bullets", &Level::Bullets, c_BulletsIdList.idList);
        b.Field("ShowWater", &Level::ShowWater);
        b.Field("Skyboxes", &Level::Skyboxes);
    }

    /// What is wrong with a zone template for the assembly (a missing part), or empty when nothing.
    static std::string CheckZoneTemplate(const Zone& zone);
};
