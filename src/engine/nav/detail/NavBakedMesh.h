#pragma once

#include "engine/nav/NavTileCoord.h"
#include "engine/nav/detail/NavTileBuilder.h"
#include "engine/nav/detail/NavTileCache.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <glm/vec3.hpp>

#include <memory>
#include <optional>
#include <vector>

namespace engine::detail
{
    struct DetourMeshDeleter
    {
        void operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }
    };

    struct DetourQueryDeleter
    {
        void operator()(dtNavMeshQuery* query) const { dtFreeNavMeshQuery(query); }
    };

    /// Most polygons a corridor holds; longer searches end as partial paths.
    inline constexpr int c_MaxCorridorPolys = 256;

    /// One successful bake: the Detour mesh, its query object, the tile grid and each tile's cache.
    /// Built whole on the side and swapped in, so that a failed bake leaves the old one untouched.
    struct NavBakedMesh
    {
        std::unique_ptr<dtNavMesh, DetourMeshDeleter> Mesh;
        std::unique_ptr<dtNavMeshQuery, DetourQueryDeleter> Query;
        std::unique_ptr<NavTileBuilder> Builder;
        /// Minimum corner of the grid; tile (0, 0) starts here. [Units: m]
        glm::vec3 Origin{0.0f};
        /// Vertical range every tile is voxelised over. [Units: m]
        float MinY = 0.0f;
        float MaxY = 0.0f;
        float TileWorldSize = 0.0f;
        int TilesX = 0;
        int TilesZ = 0;
        /// TilesX × TilesZ caches, row by row along z.
        std::vector<NavTileCache> Tiles;

        bool Contains(NavTileCoord coord) const
        {
            return coord.X >= 0 && coord.Z >= 0 && coord.X < TilesX && coord.Z < TilesZ;
        }
        NavTileCache& TileAt(NavTileCoord coord) { return Tiles[static_cast<std::size_t>(coord.Z * TilesX + coord.X)]; }
        const NavTileCache& TileAt(NavTileCoord coord) const
        {
            return Tiles[static_cast<std::size_t>(coord.Z * TilesX + coord.X)];
        }

        /// The grid cell under `position`, by arithmetic alone.
        NavTileCoord CoordOf(const glm::vec3& position) const;
        /// The tile with polygons whose bounds hold `position` the way Detour sorts link ends
        /// (minimum included, maximum excluded), or none.
        std::optional<NavTileCoord> TileHolding(const glm::vec3& position) const;
        /// Nearest polygon within the box around `position`; 0 when there is none.
        dtPolyRef FindNearest(const glm::vec3& position, const glm::vec3& halfExtents, const dtQueryFilter& filter,
                              glm::vec3& nearest) const;
        /// Polygon corridor from start to goal. `partial` tells whether it stops short of the goal;
        /// `reached` is the corridor's last point. False when Detour finds no corridor at all.
        bool FindCorridor(dtPolyRef startRef, const glm::vec3& start, dtPolyRef goalRef, const glm::vec3& goal,
                          const dtQueryFilter& filter, std::vector<dtPolyRef>& corridor, bool& partial,
                          glm::vec3& reached) const;
        /// Straight path through a corridor; corners are appended to `corners` and `flags`.
        void StraightPath(const glm::vec3& start, const glm::vec3& end, const dtPolyRef* corridor, int count,
                          std::vector<glm::vec3>& corners, std::vector<unsigned char>& flags) const;
    };
}
