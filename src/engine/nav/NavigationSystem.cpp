#include "engine/nav/NavigationSystem.h"

#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshGeometry.h"
#include "engine/nav/NavMeshLink.h"
#include "engine/time/Time.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <limits>

namespace engine
{
    namespace
    {
        // After animators and particles, so that an animated root is where it ends up this frame.
        constexpr int c_StageOrder = 30;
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
