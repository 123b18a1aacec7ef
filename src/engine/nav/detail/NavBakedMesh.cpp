/*
 * Answers spatial questions about one baked Detour mesh: which tile holds a point, which polygon
 * lies nearest, and how to get from one point to another. A route takes three steps: FindNearest
 * turns each end into a polygon reference, FindCorridor joins the two by a chain of polygons, and
 * StraightPath pulls such a chain tight into corner points. The searches share the one Query
 * object, whose node pool is overwritten by the next path search.
 */
#include "engine/nav/detail/NavBakedMesh.h"

#include <glm/gtc/type_ptr.hpp>

#include <cmath>

namespace engine::detail
{
    // Rounds down instead of truncating, so that points before the origin get negative cells: with
    // the origin at 0 and 10 m tiles, x = -0.5 gives cell -1, where a plain cast would give 0 and
    // place the point inside the grid.
    NavTileCoord NavBakedMesh::CoordOf(const glm::vec3& position) const
    {
        return {static_cast<int>(std::floor((position.x - Origin.x) / TileWorldSize)),
                static_cast<int>(std::floor((position.z - Origin.z) / TileWorldSize))};
    }

    std::optional<NavTileCoord> NavBakedMesh::TileHolding(const glm::vec3& position) const
    {
        // Tile bounds come out of Recast with rounding of their own, so look at the neighbours of
        // the arithmetic guess too and decide by the bounds Detour itself compares against.
        const NavTileCoord guess = CoordOf(position);
        for (int dz = -1; dz <= 1; ++dz)
        {
            for (int dx = -1; dx <= 1; ++dx)
            {
                const NavTileCoord coord{guess.X + dx, guess.Z + dz};
                // The guess or its neighbours may lie off the grid, and TileAt indexes without a
                // check, so Contains has to be asked first.
                if (!Contains(coord) || !TileAt(coord).HasPolygons())
                    continue;
                const rcPolyMesh& poly = *TileAt(coord).PolyMesh;
                if (position.x >= poly.bmin[0] && position.x < poly.bmax[0] && position.z >= poly.bmin[2] &&
                    position.z < poly.bmax[2])
                    return coord;
            }
        }
        return std::nullopt;
    }

    dtPolyRef NavBakedMesh::FindNearest(const glm::vec3& position, const glm::vec3& halfExtents,
                                        const dtQueryFilter& filter, glm::vec3& nearest) const
    {
        dtPolyRef ref = 0;
        float point[3] = {position.x, position.y, position.z};
        // Detour reports success with a reference of 0 when the box holds no polygon, so both are
        // tested; `nearest` is written on a hit alone.
        if (dtStatusFailed(Query->findNearestPoly(glm::value_ptr(position), glm::value_ptr(halfExtents), &filter, &ref,
                                                  point)) ||
            ref == 0)
            return 0;
        nearest = glm::vec3(point[0], point[1], point[2]);
        return ref;
    }

    bool NavBakedMesh::FindCorridor(dtPolyRef startRef, const glm::vec3& start, dtPolyRef goalRef,
                                    const glm::vec3& goal, const dtQueryFilter& filter,
                                    std::vector<dtPolyRef>& corridor, bool& partial, glm::vec3& reached) const
    {
        // Sized to the limit so that Detour can write straight into the buffer, then cut to the
        // count; a reused vector keeps its capacity.
        corridor.resize(c_MaxCorridorPolys);
        int count = 0;
        const dtStatus status = Query->findPath(startRef, goalRef, glm::value_ptr(start), glm::value_ptr(goal), &filter,
                                                corridor.data(), &count, c_MaxCorridorPolys);
        corridor.resize(static_cast<std::size_t>(count));
        if (dtStatusFailed(status) || count == 0)
            return false;
        // Detour flags a search that ran out of nodes as partial, and one that never reached the
        // goal's polygon ends elsewhere; both stop short of the goal.
        partial = dtStatusDetail(status, DT_PARTIAL_RESULT) || corridor.back() != goalRef;
        reached = goal;
        if (partial)
        {
            float closest[3];
            if (dtStatusSucceed(Query->closestPointOnPoly(corridor.back(), glm::value_ptr(goal), closest, nullptr)))
                reached = glm::vec3(closest[0], closest[1], closest[2]);
        }
        return true;
    }

    void NavBakedMesh::StraightPath(const glm::vec3& start, const glm::vec3& end, const dtPolyRef* corridor, int count,
                                    std::vector<glm::vec3>& corners, std::vector<unsigned char>& flags) const
    {
        constexpr int c_MaxCorners = c_MaxCorridorPolys;
        float verts[c_MaxCorners * 3];
        unsigned char cornerFlags[c_MaxCorners];
        int cornerCount = 0;
        if (dtStatusFailed(Query->findStraightPath(glm::value_ptr(start), glm::value_ptr(end), corridor, count, verts,
                                                   cornerFlags, nullptr, &cornerCount, c_MaxCorners)))
            return;
        for (int i = 0; i < cornerCount; ++i)
        {
            // Corner and flag are added in pairs, so equal indices keep matching as long as both
            // vectors came in with the same length.
            corners.emplace_back(verts[i * 3], verts[i * 3 + 1], verts[i * 3 + 2]);
            flags.push_back(cornerFlags[i]);
        }
    }
}
