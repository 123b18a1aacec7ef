#pragma once

#include "engine/nav/NavLinkId.h"
#include "engine/nav/NavMeshBuildSettings.h"
#include "engine/nav/NavMeshGeometry.h"
#include "engine/nav/NavResult.h"
#include "engine/nav/NavMeshStats.h"
#include "engine/nav/NavTileCoord.h"
#include "engine/nav/detail/NavBakedMesh.h"
#include "engine/nav/detail/NavLinkRecord.h"

#include <DetourNavMeshQuery.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace engine::detail
{
    /// What a bake makes on the side: the new mesh, or why there is none, and the work it did.
    struct NavBakeOutput
    {
        /// Null when the bake failed.
        std::shared_ptr<NavBakedMesh> Baked;
        std::string Error;
        int TilesVoxelised = 0;
        int TileBuilds = 0;
        /// Wall-clock time the bake took where it ran. [Units: ms]
        double Milliseconds = 0.0;
    };

    /// A bake's work, laid out on the caller's thread: the threads that then voxelise and join the
    /// tiles take no memory of ours from the heap beyond it.
    struct NavBakeJob
    {
        NavMeshBuildSettings Settings;
        NavBakeOutput Output;
        /// The mesh being made; handed to `Output` once whole.
        std::shared_ptr<NavBakedMesh> Baked;
        /// Per tile, the triangles (three indices into `FlatVertices` each) its footprint touches.
        std::vector<std::vector<int>> TileTriangles;
        std::vector<float> FlatVertices;
        /// The tiles with any triangle, in tile order.
        std::vector<int> GroundTiles;
        std::vector<std::string> TileErrors;
        std::vector<char> TileOk;
        /// Builders of the threads beside the one with the mesh's own builder.
        std::vector<std::unique_ptr<NavTileBuilder>> HelperBuilders;
        /// The next entry of `GroundTiles` to hand out.
        std::atomic<std::size_t> Next{0};
        std::atomic<bool> Cancel{false};
        std::chrono::steady_clock::time_point Started;
    };

    /// A bake running on threads of its own. Until `Done` is set only those threads touch the job;
    /// after the join it is the owner's again.
    struct NavPendingBake
    {
        NavBakeJob Job;
        std::vector<std::thread> Helpers;
        /// Voxelises too, then waits for the helpers and joins the tiles into the mesh.
        std::thread Lead;
        std::atomic<bool> Done{false};
    };

    /// State behind `NavMesh`, shared with `NavCrowd` inside the module.
    class NavMeshImpl
    {
    public:
        NavMeshImpl();
        ~NavMeshImpl();
        NavMeshImpl(const NavMeshImpl&) = delete;
        NavMeshImpl& operator=(const NavMeshImpl&) = delete;

        /// Bakes into a fresh mesh and swaps it in; on failure `error` says why and nothing changes.
        /// A bake still running is dropped first.
        bool Bake(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings, std::string& error);
        /// Starts baking on a thread of its own; the current mesh stays in use until `Settle`.
        /// A bake still running is dropped first.
        void BeginBake(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings);
        /// Waits for the bake started last, if it still has to be taken in, and swaps its mesh in.
        /// False with `error` when that bake failed (the mesh stays as it was).
        bool Settle(std::string& error);
        /// Stops and forgets a bake still running.
        void DropPending();
        void Clear();

        /// Checks the input and lays out the bake's work; false, with the job's error, on bad input.
        /// Touches no mesh in use.
        static bool Prepare(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings, NavBakeJob& job);
        /// Threads the job's tiles are shared out among, the lead among them.
        static std::size_t ThreadCount(const NavBakeJob& job);
        /// Voxelises the job's tiles one after the other until none is left (or the job is called off).
        static void VoxeliseTiles(NavBakeJob& job, NavTileBuilder& builder);
        /// Once every tile is voxelised: joins them into the mesh in tile order, as one thread
        /// would, so that the mesh is the same whatever the threads did first.
        static void JoinTiles(NavBakeJob& job);

        /// Snaps a link onto the current mesh; false with `error` when an end has no ground near it.
        bool PlaceLink(NavLinkRecord& link, std::string& error) const;
        /// Room, on the calling thread, for rebuilding `tiles` tiles at once, with up to `links`
        /// links in a tile.
        void ReserveRebuild(std::size_t tiles, std::size_t links);
        /// Rebuilds the given tiles from their caches with the links that touch them now.
        bool RebuildTiles(const std::vector<NavTileCoord>& coords, std::string& error);

        NavMeshBuildSettings Settings;
        /// Shared so that a crowd keeps the mesh it was set up over alive until it moves to a new one.
        std::shared_ptr<NavBakedMesh> Baked;
        /// Ground and links: what path queries and link snapping see.
        dtQueryFilter AllFilter;
        /// Ground only: what the crowd plans its legs over.
        dtQueryFilter GroundFilter;
        /// Ordered by id so that tiles list their links in the same order on every run.
        std::map<std::uint32_t, NavLinkRecord> Links;
        /// Entries of `Links` made ahead (see `NavMesh::ReserveLinks`) or given back by removed
        /// links, for the next links to take; and the tiles a link change rebuilds.
        std::vector<std::map<std::uint32_t, NavLinkRecord>::node_type> SpareLinks;
        std::vector<NavTileCoord> LinkTiles;
        std::uint32_t NextLinkId = 1;
        NavMeshStats Stats;
        std::vector<NavTileCoord> LastRebuilt;
        std::uint64_t Generation = 0;
        std::uint64_t Revision = 0;
        /// The bake begun last and not yet taken in.
        std::unique_ptr<NavPendingBake> Pending;
        /// How the last bake ended, once taken in.
        NavResult LastResult;
        /// Of the last bake: how long the call that started it took, how long it ran, and how long
        /// taking it in waited for it. [Units: ms]
        double LastStartMs = 0.0;
        double LastBakeMs = 0.0;
        double LastWaitMs = 0.0;

        /// Takes a link out of `Links`, keeping its entry for the next link when there is room.
        void GiveBackLink(std::map<std::uint32_t, NavLinkRecord>::iterator link)
        {
            if (SpareLinks.size() < SpareLinks.capacity())
                SpareLinks.push_back(Links.extract(link));
            else
                Links.erase(link);
        }

    private:
        /// Swaps a finished bake's mesh in and lays the links on it again.
        bool Adopt(NavBakeOutput&& out, const NavMeshBuildSettings& settings, std::string& error);
        static bool AddTileData(NavBakedMesh& baked, NavTileCoord coord, std::string& error);
        void CountPolygons();
    };
}
