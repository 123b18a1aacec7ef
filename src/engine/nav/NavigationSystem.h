#pragma once

#include "engine/math/Math.h"
#include "engine/nav/NavCrowd.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshBuildSettings.h"
#include "engine/nav/NavMeshGeometry.h"
#include "engine/nav/NavMeshHit.h"
#include "engine/nav/NavResult.h"
#include "engine/physics/LayerMask.h"
#include "engine/scene/Engine.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace engine
{
    class Component;
    class GameObject;
    class NavMeshAgent;
    class NavMeshLink;

    /// The scene's navigation: the level's one `NavMesh`, the `NavCrowd` every `NavMeshAgent`
    /// walks in, and the `NavMeshLink` components laid on the mesh.
    ///
    /// Once a frame, in the animation stage and on game time, it lays the links that changed,
    /// moves the crowd and writes each agent's position (and, when asked, its heading) to its
    /// transform. Agents and links are served in the order they were switched on, so runs repeat.
    /// Components add and remove themselves as they are switched on and off; the system never
    /// calls back into game code.
    class NavigationSystem final : public EngineSystem
    {
    public:
        /// Most agents switched on at once; one more is refused with an error in the log.
        /// [Default: 1024]
        static constexpr int c_MaxAgents = 1024;

        NavigationSystem();
        ~NavigationSystem() override;
        NavigationSystem(const NavigationSystem&) = delete;
        NavigationSystem& operator=(const NavigationSystem&) = delete;

        /// The running engine's system, made on first use.
        static NavigationSystem& Get();
        /// The running engine's system if it exists, without making one.
        static NavigationSystem* Existing();

        /// The level's mesh, a pending bake taken in.
        NavMesh& Mesh();
        const NavMesh& Mesh() const;
        /// The crowd of every enabled agent component, over the newest mesh.
        NavCrowd& Crowd();
        const NavCrowd& Crowd() const;

        /// Bakes the ground below `roots` (a level's zones), replacing the mesh: the surface of
        /// every enabled solid collider on a layer of `layerMask` ("Ground") in the active objects
        /// at or below them. Agents and links move onto the new mesh; on failure the current mesh
        /// stays.
        NavResult BakeFromColliders(std::span<GameObject* const> roots, LayerMask layerMask,
                                    const NavMeshBuildSettings& settings = {});
        /// Bakes the given world-space ground, as `BakeFromColliders` does.
        NavResult Bake(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings = {});
        /// Gathers the ground as `BakeFromColliders` does and bakes it on a thread of its own; the
        /// mesh is taken in when something first needs it, or by `FinishBake`. Fails at once, with
        /// the mesh left as it is, when there is no ground below the roots.
        NavResult BeginBakeFromColliders(std::span<GameObject* const> roots, LayerMask layerMask,
                                         const NavMeshBuildSettings& settings = {});
        /// Waits for a bake begun with `BeginBakeFromColliders` and takes it in, agents and links
        /// moving onto the new mesh; the outcome of the last bake.
        NavResult FinishBake();
        /// True while a bake begun on its own thread is not yet taken in.
        bool BakePending() const { return m_mesh.BakePending(); }
        /// Where the time of the last bake went; gathering the ground counts as starting it.
        NavBakeTiming LastBakeTiming() const;
        /// What `BakeFromColliders` bakes: the world-space triangles of those colliders. A collider
        /// counts on the layer of its body's object, as physics sees it; triggers are no ground.
        static NavMeshGeometry GatherGround(std::span<GameObject* const> roots, LayerMask layerMask);

        /// The nearest point of the mesh within `maxDistance` of `point`.
        bool SamplePosition(const Vector3& point, NavMeshHit& hit, float maxDistance) const;

        /// Agent components switched on.
        int AgentCount() const { return static_cast<int>(m_agents.size()); }
        /// Room for this many agents switched on at once (the crowd's too), so that switching
        /// them on allocates nothing.
        void ReserveAgents(int agents);
        /// Room in the mesh's link registry for this many more links (see `NavMesh::ReserveLinks`),
        /// without waiting for a bake under way.
        void ReserveLinks(int links);
        /// Link components switched on, laid or not.
        int LinkCount() const { return static_cast<int>(m_links.size()); }

        /// Lays changed links, moves the crowd by the frame's game time and writes the transforms;
        /// the engine calls it once a frame.
        void Update();

    private:
        friend class NavMeshAgent;
        friend class NavMeshLink;

        void AddAgent(NavMeshAgent& agent);
        void RemoveAgent(NavMeshAgent& agent);
        void AddLink(NavMeshLink& link);
        void RemoveLink(NavMeshLink& link);
        /// Lays every link waiting for the mesh or changed since it was laid.
        void LayPendingLinks();
        /// Takes a pending bake in, then lays the links on the new mesh.
        void SettleBake();
        /// Whether the frame's update must wait for a pending bake: some agent or link stays.
        bool UpdateNeedsNewMesh() const;
        /// Takes a pending bake in unless `component` is being destroyed; the crowd, as it is then.
        NavCrowd& CrowdFor(const Component& component);
        /// Gathers the ground below the roots, timing it; fails with the log line when there is none.
        static NavResult GatherForBake(std::span<GameObject* const> roots, LayerMask layerMask, NavMeshGeometry& ground,
                                       double& milliseconds);

        NavMesh m_mesh;
        std::unique_ptr<NavCrowd> m_crowd;
        std::vector<NavMeshAgent*> m_agents;
        std::vector<NavMeshLink*> m_links;
        /// Mesh generation the links were last laid on; a new bake retries those that failed.
        std::uint64_t m_linkGeneration = 0;
        /// Time spent gathering the ground of the last bake. [Units: ms]
        double m_gatherMs = 0.0;
        int m_stageCallback = 0;
    };
}
