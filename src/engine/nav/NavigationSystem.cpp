#include "engine/nav/NavigationSystem.h"

#include "engine/log/Log.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshGeometry.h"
#include "engine/nav/NavMeshLink.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cstdio>
#include <string>

namespace engine
{
    namespace
    {
        // After animators and particles, so that an animated root is where it ends up this frame.
        constexpr int c_StageOrder = 30;

        int LayerOf(const Collider& collider)
        {
            const Rigidbody* body = collider.GetAttachedRigidbody();
            return (body ? body->GetGameObject() : collider.GetGameObject()).GetLayer();
        }
    }

    NavigationSystem::NavigationSystem()
        : m_crowd(std::make_unique<NavCrowd>(m_mesh, NavCrowdSettings{c_MaxAgents, 1.0f}))
    {
        m_agents.reserve(c_MaxAgents);
        m_links.reserve(16);
        m_stageCallback = Engine::Get().AddStageCallback(FrameStage::Animation, c_StageOrder, [this] { Update(); });
    }

    NavigationSystem::~NavigationSystem()
    {
        // Components never outlive the scene, which the engine tears down first and without
        // lifecycle calls: nothing here may touch them.
        if (Engine::Exists())
            Engine::Get().RemoveStageCallback(m_stageCallback);
    }

    NavigationSystem& NavigationSystem::Get() { return Engine::Get().GetSystem<NavigationSystem>(); }

    NavigationSystem* NavigationSystem::Existing()
    {
        return Engine::Exists() ? Engine::Get().FindSystem<NavigationSystem>() : nullptr;
    }

    NavMeshGeometry NavigationSystem::GatherGround(std::span<GameObject* const> roots, LayerMask layerMask)
    {
        NavMeshGeometry geometry;
        std::vector<Collider*> colliders;
        std::vector<Vector3> triangles;
        for (GameObject* root : roots)
        {
            if (!root)
                continue;
            colliders.clear();
            root->GetComponentsInChildren<Collider>(colliders, false);
            for (const Collider* collider : colliders)
            {
                if (!collider->IsEnabled() || collider->IsTrigger() || !layerMask.Contains(LayerOf(*collider)))
                    continue;
                triangles.clear();
                collider->AppendWorldTriangles(triangles);
                for (std::size_t i = 0; i + 2 < triangles.size(); i += 3)
                    geometry.AddTriangle(triangles[i], triangles[i + 1], triangles[i + 2]);
            }
        }
        return geometry;
    }

    NavResult NavigationSystem::BakeFromColliders(std::span<GameObject* const> roots, LayerMask layerMask,
                                                  const NavMeshBuildSettings& settings)
    {
        const NavMeshGeometry ground = GatherGround(roots, layerMask);
        if (ground.IsEmpty())
        {
            char mask[16];
            std::snprintf(mask, sizeof mask, "0x%08x", layerMask.Value);
            const std::string message = "no enabled solid collider on the layers of mask " + std::string(mask) +
                                        " below the " + std::to_string(roots.size()) + " roots given";
            Log::Error("[NavigationSystem] bake failed: " + message);
            return NavResult::Failure(message);
        }
        return Bake(ground, settings);
    }

    NavResult NavigationSystem::Bake(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings)
    {
        NavResult result = m_mesh.Bake(geometry, settings);
        if (result.Ok)
            LayPendingLinks();
        return result;
    }

    bool NavigationSystem::SamplePosition(const Vector3& point, NavMeshHit& hit, float maxDistance) const
    {
        hit = NavMeshHit{};
        hit.Position = point;
        const std::optional<glm::vec3> nearest = m_mesh.SamplePosition(point, maxDistance);
        if (!nearest)
            return false;
        hit.Position = *nearest;
        hit.Distance = glm::distance(point, *nearest);
        hit.Hit = true;
        return true;
    }

    // The mesh class knows nothing of the scene; its scene-wide query lives with the system.
    bool NavMesh::SamplePosition(const glm::vec3& point, NavMeshHit& hit, float maxDistance, int areaMask)
    {
        const NavigationSystem* system = NavigationSystem::Existing();
        if (!system || (areaMask & c_WalkableArea) == 0)
        {
            hit = NavMeshHit{};
            hit.Position = point;
            return false;
        }
        return system->SamplePosition(point, hit, maxDistance);
    }

    // ---------------------------------------------------------------------------------------------
    // The frame

    void NavigationSystem::Update()
    {
        LayPendingLinks();
        const float dt = Time::DeltaTime();
        for (NavMeshAgent* agent : m_agents)
            agent->FollowTransform(*m_crowd);
        m_crowd->Update(dt);
        for (NavMeshAgent* agent : m_agents)
            agent->WriteTransform(*m_crowd, dt);
    }

    void NavigationSystem::LayPendingLinks()
    {
        if (!m_mesh.IsBaked())
            return;
        // A new bake carries the laid links over; those it could not take get another try.
        if (m_linkGeneration != m_mesh.Generation())
        {
            m_linkGeneration = m_mesh.Generation();
            for (NavMeshLink* link : m_links)
                if (!link->IsConnected())
                    link->m_pending = true;
        }
        for (NavMeshLink* link : m_links)
            if (link->m_pending)
                link->Lay(m_mesh);
    }

    // ---------------------------------------------------------------------------------------------
    // Registration

    void NavigationSystem::ReserveAgents(int agents)
    {
        m_agents.reserve(static_cast<size_t>(std::max(agents, 0)));
        Crowd().Reserve(agents);
    }

    void NavigationSystem::AddAgent(NavMeshAgent& agent)
    {
        if (std::find(m_agents.begin(), m_agents.end(), &agent) == m_agents.end())
            m_agents.push_back(&agent);
    }

    void NavigationSystem::RemoveAgent(NavMeshAgent& agent)
    {
        // Erase keeps the order the others were switched on in.
        m_agents.erase(std::remove(m_agents.begin(), m_agents.end(), &agent), m_agents.end());
    }

    void NavigationSystem::AddLink(NavMeshLink& link)
    {
        if (std::find(m_links.begin(), m_links.end(), &link) == m_links.end())
            m_links.push_back(&link);
    }

    void NavigationSystem::RemoveLink(NavMeshLink& link)
    {
        m_links.erase(std::remove(m_links.begin(), m_links.end(), &link), m_links.end());
    }
}
