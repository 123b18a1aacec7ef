#include "fx/ParticleManager.h"
#include "fx/SoundManager.h"
#include "gameplay/LevelManager.h"

#include "core/ListUtils.h"
#include "core/SaveManager.h"
#include "core/StateManager.h"
#include "engine/log/Log.h"
#include "engine/math/Random.h"
#include "engine/nav/NavMeshLink.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SkyMaterial.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/timescale/TimeScaleService.h"
#include "gameplay/Level.h"
#include "gameplay/Player.h"
#include "gameplay/Zone.h"

namespace
{
    /// The saved level number, counting from 1; 1 without a save manager.
    int SavedLevel()
    {
        Vexa::Core::SaveManager* save = Vexa::Core::SaveManager::Instance();
        return save ? save->GetLevel() : 1;
    }
}

void LevelManager::Awake()
{
    SingletonMB<LevelManager>::Awake();
    if (Instance() != this)
        return;
    if (Player* player = Player::Instance())
    {
        engine::Ref<LevelManager> self(this);
        m_linkSubscription = player->OnLinkComplete.Subscribe([self] {
            if (self)
                self->OnLinkComplete();
        });
        m_player = player;
    }
}

void LevelManager::OnDestroy()
{
    if (Player* player = m_player.Get())
        player->OnLinkComplete.Unsubscribe(m_linkSubscription);
    m_player = nullptr;
    m_linkSubscription = {};
}

// ---- Assembly ----------------------------------------------------------------------------------

void LevelManager::SetupLevel()
{
    ClearLevel();
    if (m_levels.empty())
    {
        engine::Log::Error("[LevelManager] m_levels holds no level asset; no level is built");
        return;
    }
    const int count = static_cast<int>(m_levels.size());
    m_levelNumber = SavedLevel();
    // Levels repeat once the list runs out; the saved number keeps counting.
    const long long index = ((static_cast<long long>(m_levelNumber) - 1) % count + count) % count;
    m_currentLevel = m_levels[static_cast<size_t>(index)];
    if (!m_currentLevel)
    {
        engine::Log::Error("[LevelManager] m_levels[" + std::to_string(index) + "] is no level asset");
        return;
    }
    const Level& level = *m_currentLevel;

    if (engine::Transform* water = m_water.Get())
        water->GetGameObject().SetActive(level.ShowWater);
    // The first level keeps the scene's own sky.
    if (SavedLevel() >= 2 && !level.Skyboxes.empty())
        engine::RenderSettings::SetSkybox(ListUtils::Random(level.Skyboxes));

    engine::Vector3 point(0.0f, level.InitialYOffset, 0.0f);
    const int zoneCount = level.ZoneCount.value();
    for (int i = 0; i < zoneCount; ++i)
    {
        const bool last = i == zoneCount - 1;
        const Zone* source = nullptr;
        if (last && level.ZoneEndPrefab)
            source = level.ZoneEndPrefab.Get();
        else if (!level.ZonePrefabs.empty())
            source = ListUtils::Random(level.ZonePrefabs).Get();
        if (!source)
        {
            engine::Log::Error("[LevelManager] " + level.GetName() + ": no zone template for zone " + std::to_string(i));
            break;
        }
        Zone* zone = engine::Instantiate(*source);
        zone->GetTransform().SetPosition(point);
        zone->SetupEnemies(level.Enemies, last ? level.Boss.Get() : nullptr, level.MinimumEnemiesPerZone);
        zone->SetupObstacles(level.Obstacles, level.MinimumObstaclesPerZone);
        m_zones.emplace_back(zone);

        const float dx = engine::Random::Range(-level.ZoneOffset.x, level.ZoneOffset.x);
        const float dy = engine::Random::Range(-level.ZoneOffset.y, level.ZoneOffset.y);
        point += engine::Vector3(dx, dy, level.ZoneOffset.z);
    }
    m_currentZone = 0;
    PrepareLinks();
    SetupDecor();
    // Room, made now, for the level's walkers (the enemies and the player) in the crowd and for
    // its links, and for everything its play will put in the simulation.
    int walkers = 1;
    int obstacles = 0;
    for (const engine::Ref<Zone>& zone : m_zones)
    {
        if (!zone)
            continue;
        walkers += static_cast<int>(zone->Enemies().size());
        obstacles += zone->ObstacleCount();
    }
    engine::NavigationSystem& navigation = engine::NavigationSystem::Get();
    navigation.ReserveAgents(navigation.AgentCount() + walkers);
    navigation.ReserveLinks(static_cast<int>(m_zones.size()));
    BakeNavMesh();
    engine::Physics::ReserveForPlay();
    // An enemy runs a few routines at once (its hit, its flash, its lift), and the level a few of
    // its own.
    constexpr int c_RoutinesPerEnemy = 4;
    constexpr int c_LevelRoutines = 32;
    engine::Engine& loop = engine::Engine::Get();
    loop.GetRoutines().Reserve(c_LevelRoutines + c_RoutinesPerEnemy * walkers);
    // Delayed calls likewise (a thrown spell's return to the pool among them); and the service
    // that slows time on a kill, made now rather than at the first one.
    constexpr int c_InvokesPerWalker = 2;
    loop.ReserveInvokes(c_LevelRoutines + c_InvokesPerWalker * walkers);
    loop.GetSystem<engine::TimeScaleService>();
    // Each enemy and each obstacle strikes, burns, lifts or breaks apart with an effect of its
    // own, some at once.
    if (auto* particles = Vexa::FX::Particles::ParticleManager::Instance())
        particles->Warm(walkers - 1 + obstacles);
    // Any object may come out to the top of the hierarchy (a thrown spell taken from the pool).
    loop.GetScene().ReserveRoots(loop.GetScene().ObjectCount());
    // Drawing's lists, for the level and its effects made above.
    if (auto* render = loop.FindSystem<engine::RenderSystem>())
        render->ReserveForPlay();
    OnLevelBuilt.Invoke();
}

void LevelManager::BakeNavMesh()
{
    // The zones of the last level are still there until the end of the frame; only the new ones
    // are walked, so only their ground is baked.
    std::vector<engine::GameObject*> roots;
    for (const engine::Ref<Zone>& zone : m_zones)
    {
        if (zone)
            roots.push_back(&zone->GetGameObject());
    }
    if (roots.empty())
        return;
    // It bakes on a thread of its own while the menu shows; the first agent, query or the start
    // of play waits for it.
    engine::NavResult result = engine::NavigationSystem::Get().BeginBakeFromColliders(roots, engine::LayerMask::GetMask("Ground"));
    if (!result.Ok)
        engine::Log::Error("[LevelManager] the level's navigation mesh could not be baked: " + result.Message);
}

void LevelManager::SetupPlayer()
{
    Player* player = Player::Instance();
    Zone* zone = GetCurrentZone();
    if (!player || !zone || !zone->ShootPoint())
    {
        engine::Log::Error("[LevelManager] SetupPlayer needs a player and a zone with a shoot point");
        return;
    }
    player->GetTransform().SetPosition(zone->ShootPoint()->GetPosition());
    player->Setup();
}

void LevelManager::Setup()
{
    SetupLevel();
    SetupPlayer();
}

void LevelManager::ClearLevel()
{
    for (const engine::Ref<engine::NavMeshLink>& link : m_links)
    {
        if (!link)
            continue;
        // Out of the navigation mesh at once: the new level's mesh is baked in this same frame,
        // before the destruction takes effect, and must not try to keep the old level's links.
        link->GetGameObject().SetActive(false);
        engine::Destroy(&link->GetGameObject());
    }
    m_links.clear();
    for (const engine::Ref<engine::NavMeshLink>& link : m_spareLinks)
    {
        if (link)
            engine::Destroy(&link->GetGameObject());
    }
    m_spareLinks.clear();
    for (const engine::Ref<Zone>& zone : m_zones)
    {
        if (zone)
            engine::Destroy(&zone->GetGameObject());
    }
    m_zones.clear();
}

void LevelManager::SetupDecor()
{
    engine::Transform* container = m_decorContainer.Get();
    if (!container)
        return;
    // Copied first: destruction waits for the end of the frame, but the list may still move.
    const std::vector<engine::Transform*> old = container->Children();
    for (engine::Transform* child : old)
        engine::Destroy(&child->GetGameObject());
    if (!m_decorPrefab)
        return;
    const int count = engine::Random::Range(10, 20);
    for (int i = 0; i < count; ++i)
    {
        engine::GameObject* piece = engine::Instantiate(m_decorPrefab->GetGameObject(), container);
        const int x = engine::Random::Range(-150, 150);
        const int y = engine::Random::Range(-20, 50);
        const int z = engine::Random::Range(150, 300);
        const int angle = engine::Random::Range(0, 360);
        piece->GetTransform().SetPosition(engine::Vector3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
        piece->GetTransform().SetLocalRotation(engine::math::Euler(0.0f, static_cast<float>(angle), 0.0f));
    }
}

// ---- Play --------------------------------------------------------------------------------------

void LevelManager::StartZone()
{
    Zone* zone = GetCurrentZone();
    if (!zone)
        return;
    // Play never starts on the last level's ground.
    if (engine::NavigationSystem::Get().BakePending())
    {
        const engine::NavResult baked = engine::NavigationSystem::Get().FinishBake();
        if (!baked.Ok)
            engine::Log::Error("[LevelManager] the level's navigation mesh could not be baked: " + baked.Message);
    }
    zone->EnableEnemies();
    // Throws reach past the zone in play: one whose enemies all died before the player got there
    // has nobody left to die and check it, so it is checked on arrival.
    CheckZone();
}

void LevelManager::CheckZone()
{
    const int zoneCount = static_cast<int>(m_zones.size());
    const int from = m_currentZone;
    // Every zone already cleared is passed over at once, each with its link, so that the player
    // travels straight on to the first one with enemies left (or the level is won).
    while (m_currentZone < zoneCount)
    {
        Zone* zone = m_zones[static_cast<size_t>(m_currentZone)].Get();
        if (!zone || !zone->IsCleared())
            break;
        SetNavMeshLink();
        ++m_currentZone;
    }
    if (m_currentZone == from)
        return;
    if (m_currentZone == zoneCount)
    {
        if (Vexa::Core::StateManager* states = Vexa::Core::StateManager::Instance())
            states->ChangeState("success");
        return;
    }
    Vexa::FX::PlaySound("zone-cleared");
    Zone* next = GetCurrentZone();
    Player* player = Player::Instance();
    if (next && next->ShootPoint() && player)
        player->GoTo(next->ShootPoint()->GetPosition(), true, m_currentLevel && m_currentLevel->JumpBetweenZones);
}

void LevelManager::SetNavMeshLink()
{
    const int zoneCount = static_cast<int>(m_zones.size());
    if (m_currentZone >= zoneCount - 1)
        return;
    Zone* from = m_zones[static_cast<size_t>(m_currentZone)].Get();
    Zone* to = m_zones[static_cast<size_t>(m_currentZone) + 1].Get();
    if (!from || !to || !from->EndPoint() || !to->ShootPoint())
        return;
    const engine::NavMeshLink* source = m_currentLevel ? m_currentLevel->LinkPrefab.Get() : nullptr;
    if (!source)
    {
        engine::Log::Error("[LevelManager] the level has no LinkPrefab; zone " + std::to_string(m_currentZone) +
                           " is not joined to the next");
        return;
    }
    // The template sits at the origin unturned, so world points mean the same in its own frame.
    const auto index = static_cast<size_t>(m_currentZone);
    engine::NavMeshLink* link = index < m_spareLinks.size() ? m_spareLinks[index].Get() : nullptr;
    if (link)
    {
        m_spareLinks[index] = nullptr;
        link->GetGameObject().SetActive(true);
    }
    else
        link = engine::Instantiate(*source);
    link->SetStartPoint(from->EndPoint()->GetPosition());
    link->SetEndPoint(to->ShootPoint()->GetPosition());
    m_links.emplace_back(link);
}

void LevelManager::PrepareLinks()
{
    const engine::NavMeshLink* source = m_currentLevel ? m_currentLevel->LinkPrefab.Get() : nullptr;
    if (!source)
        return;
    m_links.reserve(m_zones.size());
    for (size_t i = 0; i + 1 < m_zones.size(); ++i)
    {
        engine::NavMeshLink* link = engine::Instantiate(*source);
        link->GetGameObject().SetActive(false);
        m_spareLinks.emplace_back(link);
    }
}

void LevelManager::OnLinkComplete()
{
    // A jumping travel past cleared zones lands on each of their shoot points on its way; only the
    // landing on the zone in play is the arrival.
    if (PlayerStandsAtCurrentZone())
        StartZone();
}

bool LevelManager::PlayerStandsAtCurrentZone() const
{
    const Zone* current = GetCurrentZone();
    const Player* player = m_player.Get() ? m_player.Get() : Player::Instance();
    if (!current || !player)
        return true;
    const engine::Vector3 position = player->GetTransform().GetPosition();
    const Zone* nearest = nullptr;
    float nearestDistance = 0.0f;
    for (const engine::Ref<Zone>& zone : m_zones)
    {
        if (!zone || !zone->ShootPoint())
            continue;
        const float distance = engine::math::Distance(zone->ShootPoint()->GetPosition(), position);
        if (!nearest || distance < nearestDistance)
        {
            nearest = zone.Get();
            nearestDistance = distance;
        }
    }
    return !nearest || nearest == current;
}

int LevelManager::RemainingEnemies() const
{
    int remaining = 0;
    for (const engine::Ref<Zone>& zone : m_zones)
    {
        if (zone)
            remaining += zone->RemainingEnemies();
    }
    return remaining;
}

Zone* LevelManager::GetCurrentZone() const
{
    if (m_currentZone < 0 || m_currentZone >= static_cast<int>(m_zones.size()))
        return nullptr;
    return m_zones[static_cast<size_t>(m_currentZone)].Get();
}
