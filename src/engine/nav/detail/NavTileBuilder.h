#pragma once

#include "engine/nav/NavMeshBuildSettings.h"
#include "engine/nav/detail/NavTileCache.h"
#include "engine/nav/detail/NavTileLink.h"
#include "engine/nav/detail/RecastBuildContext.h"

#include <Recast.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine::detail
{
    /// Runs one tile through Recast (triangles to polygons) and turns cached polygons plus the
    /// links touching the tile into a Detour tile blob.
    class NavTileBuilder
    {
    public:
        explicit NavTileBuilder(const NavMeshBuildSettings& settings);

        /// Cells along a tile's side.
        int TileCells() const { return m_config.tileSize; }
        /// Border voxelised around a tile so that its edges match its neighbours'. [Units: m]
        float BorderWidth() const { return static_cast<float>(m_config.borderSize) * m_config.cs; }

        /// Makes room for tiles of up to `triangles` triangles, so that voxelising them takes no
        /// memory of ours from the heap.
        void Reserve(std::size_t triangles) { m_areas.reserve(triangles); }

        /// Voxelises the triangles `tris` (indices into `verts`) for the tile whose x–z square
        /// runs from `tileMin` to `tileMax`. A tile without walkable ground succeeds with no polygons.
        bool Voxelise(NavTileCoord coord, const float* tileMin, const float* tileMax, std::span<const float> verts,
                      std::span<const int> tris, NavTileCache& out, std::string& error);

        /// Makes room, on the calling thread, for tiles of up to `links` links, so that making their
        /// blobs takes no memory of ours from the heap.
        static void ReserveLinks(std::size_t links);

        /// Makes the Detour blob of a cached tile with the given links (those with an end in the
        /// tile). The caller owns `data` and frees it with dtFree.
        bool CreateTileData(const NavTileCache& tile, std::span<const NavTileLink> links, unsigned char*& data,
                            int& size, std::string& error) const;

    private:
        NavMeshBuildSettings m_settings;
        rcConfig m_config{};
        mutable RecastBuildContext m_context;
        /// Each triangle's area while a tile voxelises.
        std::vector<unsigned char> m_areas;
    };
}
