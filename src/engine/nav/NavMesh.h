#pragma once

#include "engine/nav/NavBakeTiming.h"
#include "engine/nav/NavLinkDesc.h"
#include "engine/nav/NavLinkId.h"
#include "engine/nav/NavLinkResult.h"
#include "engine/nav/NavMeshBuildSettings.h"
#include "engine/nav/NavMeshStats.h"
#include "engine/nav/NavPath.h"
#include "engine/nav/NavResult.h"
#include "engine/nav/NavTileCoord.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace engine
{
    class NavCrowd;
    class NavMeshGeometry;
    struct NavMeshHit;

    namespace detail
    {
        class NavMeshImpl;
    }

    /// The level's navigation mesh: the ground baked into square tiles on the x–z grid, plus the
    /// off-mesh links laid at run time.
    ///
    /// Coordinates are world coordinates (left-handed, y up); Recast's right-handedness only
    /// mirrors x, which walkable geometry does not care about. Each tile keeps its polygons after
    /// the bake, so adding or removing a link rebuilds the one or two tiles its ends lie in from
    /// that cache, without voxelising again. Agents walk the mesh through a `NavCrowd`.
    ///
    /// A bake may also run on threads of its own (`BeginBake`) while the caller goes on. Every
    /// call below then first waits for it and takes its mesh in, so that nothing ever sees the
    /// ground it replaces; only a `NavCrowd` keeps walking the mesh in use until that happens.
    /// The mesh is used from one thread; the bake's thread touches nothing of it.
    class NavMesh
    {
    public:
        /// Area mask that takes every area. [Default for `SamplePosition`]
        static constexpr int c_AllAreas = -1;
        /// Area mask of the baked ground, the one area the bake makes.
        static constexpr int c_WalkableArea = 1;

        /// An empty mesh; `Bake` fills it.
        NavMesh();
        ~NavMesh();
        NavMesh(const NavMesh&) = delete;
        NavMesh& operator=(const NavMesh&) = delete;

        /// Bakes the geometry, replacing the current mesh. The mesh lies up to one cell height
        /// above the ground it is voxelised from. Links already added are laid again on
        /// the new mesh. On failure the current mesh stays as it was.
        NavResult Bake(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings = {});
        /// Starts baking the geometry on threads of its own and returns once the work is laid out
        /// (the geometry is not needed afterwards); the mesh is the one `Bake` would make. A bake
        /// begun earlier and not yet taken in is called off. Bad input is reported when the bake
        /// is taken in.
        void BeginBake(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings = {});
        /// True from `BeginBake` until its mesh is taken in (by `FinishBake` or any other call).
        bool BakePending() const;
        /// True when a pending bake has finished, so that taking it in would not wait.
        bool BakeReady() const;
        /// Waits for a pending bake and takes its mesh in, laying the links on it again. The
        /// outcome of the last bake, pending or not; on failure the mesh stays as it was.
        NavResult FinishBake();
        /// Where the time of the last bake went.
        NavBakeTiming LastBakeTiming() const;
        /// Drops the mesh, and calls off a pending bake (links stay registered and come back with
        /// the next bake).
        void Clear();
        /// True once a bake has succeeded and until `Clear`.
        bool IsBaked() const;
        /// The settings of the last successful bake.
        const NavMeshBuildSettings& Settings() const;

        /// The nearest point of the mesh within `maxDistance` of `point`, or none.
        std::optional<glm::vec3> SamplePosition(const glm::vec3& point, float maxDistance) const;
        /// The nearest point of the running engine's mesh (the one `NavigationSystem` owns) within
        /// `maxDistance` of `point`, on an area of `areaMask`. False, with `hit.Hit` false, when
        /// there is none or no engine runs.
        static bool SamplePosition(const glm::vec3& point, NavMeshHit& hit, float maxDistance,
                                   int areaMask = c_AllAreas);
        /// The straight path from `start` to `end`, both snapped onto the mesh within the
        /// settings' query extents; crosses links.
        NavPath FindPath(const glm::vec3& start, const glm::vec3& end) const;

        /// Adds an off-mesh link and rebuilds the tiles its ends lie in. Fails when there is no
        /// mesh, when an end is not near the mesh, or when the ends lie in tiles that do not touch.
        NavLinkResult AddLink(const NavLinkDesc& link);
        /// Removes a link and rebuilds the tiles it touched.
        NavResult RemoveLink(NavLinkId link);
        /// The link as it was added (ends as given), or none for an unknown id.
        std::optional<NavLinkDesc> FindLink(NavLinkId link) const;
        /// Number of registered links.
        int LinkCount() const;
        /// Room for `links` more links, so that adding and removing up to that many allocates
        /// nothing in the link registry.
        void ReserveLinks(int links);

        /// The tile that holds `position` (it may hold no polygons).
        NavTileCoord TileAt(const glm::vec3& position) const;
        /// Work counters since the mesh was created.
        const NavMeshStats& Stats() const;
        /// The tiles the last link change rebuilt, in rebuild order.
        const std::vector<NavTileCoord>& LastRebuiltTiles() const;

        /// Changes on every bake or clear: agents must be placed on the mesh again.
        std::uint64_t Generation() const;
        /// Changes whenever any tile changes (bake, clear or link change): paths must be planned again.
        std::uint64_t Revision() const;

    private:
        friend class NavCrowd;

        /// Takes a pending bake in first, so that the caller sees the newest ground.
        void Settle() const;

        std::unique_ptr<detail::NavMeshImpl> m_impl;
    };
}
