#pragma once

#include "engine/nav/NavLinkId.h"
#include "engine/nav/NavMeshBuildSettings.h"
#include "engine/nav/NavMeshStats.h"
#include "engine/nav/NavTileCoord.h"
#include "engine/nav/detail/NavBakedMesh.h"
#include "engine/nav/detail/NavLinkRecord.h"

#include <DetourNavMeshQuery.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine
{
    class NavMeshGeometry;
}

namespace engine::detail
{
    /// State behind `NavMesh`, shared with `NavCrowd` inside the module.
    class NavMeshImpl
    {
    public:
        NavMeshImpl();

        /// Bakes into a fresh mesh and swaps it in; on failure `error` says why and nothing changes.
        bool Bake(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings, std::string& error);
        void Clear();

        /// Snaps a link onto the current mesh; false with `error` when an end has no ground near it.
        bool PlaceLink(NavLinkRecord& link, std::string& error) const;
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

        /// Takes a link out of `Links`, keeping its entry for the next link when there is room.
        void GiveBackLink(std::map<std::uint32_t, NavLinkRecord>::iterator link)
        {
            if (SpareLinks.size() < SpareLinks.capacity())
                SpareLinks.push_back(Links.extract(link));
            else
                Links.erase(link);
        }

    private:
        bool AddTileData(NavBakedMesh& baked, NavTileCoord coord, std::string& error);
        void CountPolygons();
    };
}
