#pragma once

#include "core/Event.h"
#include "core/EventHandle.h"
#include "core/SingletonMB.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflection.h"

#include <memory>
#include <vector>

namespace engine
{
    class NavMeshLink;
    class Transform;
}

class Level;
class Player;
class Zone;

/// Builds the level for the saved level number from its `Level` asset and runs it zone by zone:
/// it chains copies of the zone templates with their enemies and obstacles, scatters the decor,
/// puts the player on the first zone, starts a zone's enemies, checks after every enemy death
/// whether the zone is cleared, lays a link to the next zone and sends the player along it, and
/// declares the level won after the last zone. It owns the zone, link and decor copies.
class LevelManager : public SingletonMB<LevelManager>
{
public:
    /// Raised after every assembly of a level.
    Vexa::Core::Event<> OnLevelBuilt;

    /// Registers the singleton and listens for the player's arrivals.
    void Awake() override;
    void OnDestroy() override;

    /// Clears the previous level and assembles the one for the saved level number.
    void SetupLevel();
    /// Moves the player to the current zone's shoot point and readies it.
    void SetupPlayer();
    /// `SetupLevel`, then `SetupPlayer`.
    void Setup();
    /// Destroys the level's links and zones.
    void ClearLevel();
    /// Replaces the background decor.
    void SetupDecor();
    /// Starts the current zone's enemies and checks it (it may have been cleared from afar); safe to
    /// repeat.
    void StartZone();
    /// Run on every enemy death and zone start: moves on over every cleared zone to the next one
    /// with enemies left, or wins the level after the last.
    void CheckZone();
    /// Lays the link from the current zone to the next.
    void SetNavMeshLink();
    /// Makes the level's links, switched off, for `SetNavMeshLink` to lay.
    void PrepareLinks();
    /// The player arrived after a travel.
    void OnLinkComplete();

    /// Living enemies of every zone of the level, played or not.
    int RemainingEnemies() const;
    /// The zone being played, or null once the last one is cleared.
    Zone* GetCurrentZone() const;
    /// The asset in use.
    const std::shared_ptr<Level>& CurrentLevel() const { return m_currentLevel; }
    /// The zones of the level, in play order.
    const std::vector<engine::Ref<Zone>>& Zones() const { return m_zones; }
    /// The links laid so far in this level.
    const std::vector<engine::Ref<engine::NavMeshLink>>& Links() const { return m_links; }
    /// Index of the zone being played; the zone count once the level is won.
    int CurrentZoneIndex() const { return m_currentZone; }
    /// The saved level number the level in use was built for.
    int LevelNumber() const { return m_levelNumber; }

    template <class B>
    static void Reflect(engine::TypeBuilder<B>& b)
    {
        SingletonMB<LevelManager>::Reflect(b);
        b.Field("m_levels", &LevelManager::m_levels);
        b.Field("m_water", &LevelManager::m_water);
        b.Field("m_decorPrefab", &LevelManager::m_decorPrefab);
        b.Field("m_decorContainer", &LevelManager::m_decorContainer);
    }

private:
    /// The player is nearer the shoot point of the zone in play than to any other zone's.
    bool PlayerStandsAtCurrentZone() const;
    /// Starts baking the ground of the level's zones into the navigation mesh, to replace the last one.
    void BakeNavMesh();

    /// The level assets in play order; the saved level number picks one, cyclically.
    std::vector<std::shared_ptr<Level>> m_levels;
    /// The scene's water, shown or hidden per level.
    engine::Ref<engine::Transform> m_water;
    /// Template of one piece of background decor.
    engine::Ref<engine::Transform> m_decorPrefab;
    /// Parent of the decor copies.
    engine::Ref<engine::Transform> m_decorContainer;

    std::shared_ptr<Level> m_currentLevel;
    std::vector<engine::Ref<Zone>> m_zones;
    std::vector<engine::Ref<engine::NavMeshLink>> m_links;
    /// One switched-off link for each pair of zones, made with the level, laid as each zone is
    /// cleared (by zone index of the start).
    std::vector<engine::Ref<engine::NavMeshLink>> m_spareLinks;
    int m_currentZone = 0;
    int m_levelNumber = 0;
    /// The player whose arrivals start the zones, and the subscription to take back.
    engine::Ref<Player> m_player;
    Vexa::Core::EventHandle m_linkSubscription;
};
