/*
 * Runs navigation for the scene: it turns colliders into ground triangles, bakes them into one
 * mesh and moves one crowd of agents over it once a frame. A bake can be begun ahead and taken in
 * later; `Mesh()` and `Crowd()` finish a pending one first, so their callers wait for the new
 * ground. Taking in a successful bake also lays the waiting links. Agents and links are held as
 * plain pointers, so each must be removed before it is destroyed.
 */
#include "engine/nav/NavigationSystem.h"

#include "engine/log/Log.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshGeometry.h"
#include "engine/nav/NavMeshLink.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace engine
{
    namespace
    {
        // After animators and particles, so that an animated root is where it ends up this frame.
        constexpr int c_StageOrder = 30;

        // The attached body's object decides the layer, not the collider's own: a collider on
        // layer 3 under a body on layer 5 counts as layer 5.
        int LayerOf(const Collider& collider)
        {
            const Rigidbody* body = collider.GetAttachedRigidbody();
            return (body ? body->GetGameObject() : collider.GetGameObject()).GetLayer();
        }

        /// Whether the component goes with the end of this frame, destroyed itself or below an
        /// object that is.
        bool BeingDestroyed(const Component& component)
        {
            for (const Transform* t = &component.GetTransform(); t; t = t->GetParent())
                if (t->GetGameObject().IsDestroyQueued())
                    return true;
            return false;
        }

        double MillisecondsSince(std::chrono::steady_clock::time_point start)
        {
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
    }

    NavigationSystem::NavigationSystem()
        : m_crowd(std::make_unique<NavCrowd>(m_mesh, NavCrowdSettings{c_MaxAgents, 1.0f}))
    {
        m_agents.reserve(c_MaxAgents);
        m_links.reserve(16);
        // The callback captures `this`, so the destructor has to remove it while the engine still
        // exists.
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

    // Null when the engine is gone or holds no such system, so callers running during teardown
    // must check the result.
    NavigationSystem* NavigationSystem::Existing()
    {
        return Engine::Exists() ? Engine::Get().FindSystem<NavigationSystem>() : nullptr;
    }

    // Null roots are skipped. A collider reached from two of the roots is added once for each, so
    // roots should not lie below one another.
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
                // Cleared for each collider because the next call appends; otherwise earlier
                // triangles would be added again.
                triangles.clear();
                collider->AppendWorldTriangles(triangles);
                // Takes whole triples only: seven points would give the triangles at 0 and 3 and
                // leave the last point out.
                for (std::size_t i = 0; i + 2 < triangles.size(); i += 3)
                    geometry.AddTriangle(triangles[i], triangles[i + 1], triangles[i + 2]);
            }
        }
        return geometry;
    }

    // Fails on empty ground before the mesh is touched. `ground` and `milliseconds` are written in
    // either case.
    NavResult NavigationSystem::GatherForBake(std::span<GameObject* const> roots, LayerMask layerMask,
                                              NavMeshGeometry& ground, double& milliseconds)
    {
        const auto start = std::chrono::steady_clock::now();
        ground = GatherGround(roots, layerMask);
        milliseconds = MillisecondsSince(start);
        if (!ground.IsEmpty())
            return NavResult::Success();
        char mask[16];
        std::snprintf(mask, sizeof mask, "0x%08x", layerMask.Value);
        const std::string message = "no enabled solid collider on the layers of mask " + std::string(mask) +
                                    " below the " + std::to_string(roots.size()) + " roots given";
        Log::Error("[NavigationSystem] bake failed: " + message);
        return NavResult::Failure(message);
    }

    NavResult NavigationSystem::BakeFromColliders(std::span<GameObject* const> roots, LayerMask layerMask,
                                                  const NavMeshBuildSettings& settings)
    {
        // The same bake as ahead of time, only waited for at once.
        if (NavResult begun = BeginBakeFromColliders(roots, layerMask, settings); !begun.Ok)
            return begun;
        return FinishBake();
    }

    NavResult NavigationSystem::BeginBakeFromColliders(std::span<GameObject* const> roots, LayerMask layerMask,
                                                       const NavMeshBuildSettings& settings)
    {
        NavMeshGeometry ground;
        double gatherMs = 0.0;
        if (NavResult gathered = GatherForBake(roots, layerMask, ground, gatherMs); !gathered.Ok)
            return gathered;
        m_mesh.BeginBake(ground, settings);
        // Stored only once gathering has succeeded, so a failed call leaves the timing of the
        // earlier bake as it was.
        m_gatherMs = gatherMs;
        return NavResult::Success();
    }

    NavResult NavigationSystem::Bake(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings)
    {
        // The caller brought the triangles, so no gathering time may be left over from an earlier
        // bake.
        m_gatherMs = 0.0;
        NavResult result = m_mesh.Bake(geometry, settings);
        if (result.Ok)
            LayPendingLinks();
        return result;
    }

    NavResult NavigationSystem::FinishBake()
    {
        // Read before the call below ends the bake. Without a pending bake there is no new ground,
        // and the links are left alone.
        const bool pending = m_mesh.BakePending();
        NavResult result = m_mesh.FinishBake();
        if (pending && result.Ok)
            LayPendingLinks();
        return result;
    }

    // Drops the result, so after a failed bake callers go on with whatever the mesh then holds.
    void NavigationSystem::SettleBake()
    {
        if (m_mesh.BakePending())
            (void)FinishBake();
    }

    NavBakeTiming NavigationSystem::LastBakeTiming() const
    {
        NavBakeTiming timing = m_mesh.LastBakeTiming();
        // Gathering counts as part of starting the bake: 12 ms of gathering and a start of 3 ms
        // are reported as 15 ms.
        timing.StartMs += m_gatherMs;
        return timing;
    }

    NavMesh& NavigationSystem::Mesh()
    {
        SettleBake();
        return m_mesh;
    }

    const NavMesh& NavigationSystem::Mesh() const
    {
        // Even a const caller may therefore block on a bake and cause links to be laid.
        const_cast<NavigationSystem*>(this)->SettleBake();
        return m_mesh;
    }

    NavCrowd& NavigationSystem::Crowd()
    {
        SettleBake();
        return *m_crowd;
    }

    const NavCrowd& NavigationSystem::Crowd() const
    {
        const_cast<NavigationSystem*>(this)->SettleBake();
        return *m_crowd;
    }

    // A component on its way out gets the crowd as it stands, so tearing down an old scene does
    // not wait for the next scene's bake.
    NavCrowd& NavigationSystem::CrowdFor(const Component& component)
    {
        if (m_mesh.BakePending() && !BeingDestroyed(component))
            SettleBake();
        return *m_crowd;
    }

    // Components about to be destroyed do not count: they will not use the new mesh, so a frame
    // need not block for them.
    bool NavigationSystem::UpdateNeedsNewMesh() const
    {
        for (const NavMeshAgent* agent : m_agents)
            if (!BeingDestroyed(*agent))
                return true;
        for (const NavMeshLink* link : m_links)
            if (!BeingDestroyed(*link))
                return true;
        return false;
    }

    bool NavigationSystem::SamplePosition(const Vector3& point, NavMeshHit& hit, float maxDistance) const
    {
        const_cast<NavigationSystem*>(this)->SettleBake();
        // Filled in as a miss first, so a caller that ignores the return value still finds its own
        // point, an infinite distance and `Hit` false.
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
        // Only the walkable bit of the mask matters; a mask without it is a miss, whatever other
        // bits are set.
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
        // A finished bake is taken in at once; an unfinished one is waited for only when someone
        // would walk or link over the old ground, and meanwhile the menu's frames go on.
        if (m_mesh.BakePending() && (m_mesh.BakeReady() || UpdateNeedsNewMesh()))
            SettleBake();
        // A bake still pending here means that no agent or link outlives this frame, so there is
        // nothing worth laying.
        if (!m_mesh.BakePending())
            LayPendingLinks();
        const float dt = Time::DeltaTime();
        // Moves made by hand must reach the crowd before it steps, and transforms are written only
        // after, or the step would start from stale positions. `m_crowd` is used directly so that
        // no bake is waited for here.
        for (NavMeshAgent* agent : m_agents)
            agent->FollowTransform(*m_crowd);
        m_crowd->Update(dt);
        for (NavMeshAgent* agent : m_agents)
            agent->WriteTransform(*m_crowd, dt);
    }

    void NavigationSystem::LayPendingLinks()
    {
        // The pending flags stay set, so the links are laid once a mesh exists.
        if (!m_mesh.IsBaked())
            return;
        // A new bake carries the laid links over; those it could not take get another try.
        if (m_linkGeneration != m_mesh.Generation())
        {
            // Noted so that the retry happens once per bake. If 3 was noted and the mesh is at 4,
            // each unconnected link is flagged again; on the next frame both are 4 and a refused
            // link rests.
            m_linkGeneration = m_mesh.Generation();
            for (NavMeshLink* link : m_links)
                if (!link->IsConnected())
                    link->m_pending = true;
        }
        // `Lay` clears the flag whether or not the mesh accepts the link. It gets `m_mesh` itself,
        // not `Mesh()`, which could come back here through `SettleBake`.
        for (NavMeshLink* link : m_links)
            if (link->m_pending)
                link->Lay(m_mesh);
    }

    // ---------------------------------------------------------------------------------------------
    // Registration

    void NavigationSystem::ReserveAgents(int agents)
    {
        // A negative count is raised to 0, since the cast to an unsigned size would make it
        // enormous.
        m_agents.reserve(static_cast<size_t>(std::max(agents, 0)));
        // Without waiting for a bake under way: the room does not depend on the mesh.
        m_crowd->Reserve(agents);
    }

    // Goes to `m_mesh` directly, so reserving room does not wait for a pending bake.
    void NavigationSystem::ReserveLinks(int links) { m_mesh.ReserveLinks(links); }

    void NavigationSystem::AddAgent(NavMeshAgent& agent)
    {
        // An agent listed twice would have its transform followed and written twice a frame.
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
        // Adding a link again changes nothing, so one `RemoveLink` is enough to leave no pointer
        // behind.
        if (std::find(m_links.begin(), m_links.end(), &link) == m_links.end())
            m_links.push_back(&link);
    }

    void NavigationSystem::RemoveLink(NavMeshLink& link)
    {
        // A link that is not in the list is simply not found, and the others keep their order.
        m_links.erase(std::remove(m_links.begin(), m_links.end(), &link), m_links.end());
    }
}
