/*
 * Turns one tile's triangles into polygons with Recast, then those polygons plus links into a
 * Detour blob. The constructor converts settings from world units to cells once; Voxelise copies
 * that config, adds the tile's bounds and fills a NavTileCache. CreateTileData later reads the
 * cache without changing it, so a link change needs a new blob but no new voxelisation. Voxelise
 * uses scratch state inside the builder, so threads working at once each need their own builder,
 * while the link arrays belong to the thread and are shared by its builders.
 */
#include "engine/nav/detail/NavTileBuilder.h"

#include "engine/nav/detail/NavPolyFlags.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>

#include <cmath>
#include <memory>
#include <vector>

namespace engine::detail
{
    namespace
    {
        /// A tile's links as Detour takes them, kept from one tile to the next.
        struct LinkArrays
        {
            // Six floats per link, start then end, while the other arrays hold one entry per link;
            // entry i of each array describes the same link.
            std::vector<float> Verts;
            std::vector<float> Radii;
            std::vector<unsigned short> Flags;
            std::vector<unsigned char> Areas;
            std::vector<unsigned char> Directions;
            std::vector<unsigned int> Ids;
        };
        // Being per thread, it needs no lock, but room reserved on one thread does nothing for
        // another.
        thread_local LinkArrays s_links;

        // Recast objects must go back through Recast's own free functions. With these deleters,
        // each early return in Voxelise releases whatever was built so far.
        struct HeightfieldDeleter
        {
            void operator()(rcHeightfield* field) const { rcFreeHeightField(field); }
        };
        struct CompactHeightfieldDeleter
        {
            void operator()(rcCompactHeightfield* field) const { rcFreeCompactHeightfield(field); }
        };
        struct ContourSetDeleter
        {
            void operator()(rcContourSet* set) const { rcFreeContourSet(set); }
        };

        // Gives "tracing the contours failed", followed by a colon and the context's last error if
        // it recorded one.
        std::string StepError(const char* step, const RecastBuildContext& context)
        {
            std::string message = std::string(step) + " failed";
            if (!context.LastError().empty())
                message += ": " + context.LastError();
            return message;
        }
    }

    NavTileBuilder::NavTileBuilder(const NavMeshBuildSettings& settings) : m_settings(settings)
    {
        rcConfig& c = m_config;
        c.cs = settings.CellSize;
        c.ch = settings.CellHeight;
        c.walkableSlopeAngle = settings.AgentMaxSlope;
        // Height and radius round up, climb rounds down, so rounding never lets the agent through
        // where it does not fit. With cells of 0.3, a height of 2.0 becomes 7 cells, a climb of
        // 0.5 becomes 1 and a radius of 0.4 becomes 2.
        c.walkableHeight = static_cast<int>(std::ceil(settings.AgentHeight / c.ch));
        c.walkableClimb = static_cast<int>(std::floor(settings.AgentMaxClimb / c.ch));
        c.walkableRadius = static_cast<int>(std::ceil(settings.AgentRadius / c.cs));
        c.maxEdgeLen = static_cast<int>(settings.EdgeMaxLength / c.cs);
        c.maxSimplificationError = settings.EdgeMaxError;
        // The settings give a region's side in cells, Recast wants an area: a side of 8 becomes 64
        // cells.
        c.minRegionArea = settings.RegionMinSize * settings.RegionMinSize;
        c.mergeRegionArea = settings.RegionMergeSize * settings.RegionMergeSize;
        // Six is also the most vertices Detour accepts per polygon in its standard build; a larger
        // value would make dtCreateNavMeshData refuse the tile.
        c.maxVertsPerPoly = 6;
        // Rounds to nearest because the division may land just below a whole number; truncating
        // would then lose a whole row of cells.
        c.tileSize = static_cast<int>(std::lround(settings.TileSize / c.cs));
        // Recast needs a few cells beyond the eroded radius to see the neighbour tiles' ground.
        c.borderSize = c.walkableRadius + 3;
        // The grid covers the tile and a border on both sides: 64 cells with a radius of 2 gives a
        // border of 5 and a width of 74.
        c.width = c.tileSize + c.borderSize * 2;
        c.height = c.tileSize + c.borderSize * 2;
        // Spacing finer than about a cell adds nothing, so it becomes 0, which tells Recast to
        // take no extra height samples inside polygons.
        c.detailSampleDist = settings.DetailSampleDistance < 0.9f * c.cs ? 0.0f : settings.DetailSampleDistance;
        c.detailSampleMaxError = settings.DetailSampleMaxError;
    }

    bool NavTileBuilder::Voxelise(NavTileCoord coord, const float* tileMin, const float* tileMax,
                                  std::span<const float> verts, std::span<const int> tris, NavTileCache& out,
                                  std::string& error)
    {
        // Clearing both meshes first means that any early return, success or failure, leaves the
        // tile without polygons rather than with old ones. The existing blob in `out` is not
        // touched.
        out.Coord = coord;
        out.PolyMesh.reset();
        out.DetailMesh.reset();
        if (tris.empty())
            return true;

        rcConfig config = m_config;
        rcVcopy(config.bmin, tileMin);
        rcVcopy(config.bmax, tileMax);
        // Grows the box sideways only, by the same border that width and height already include;
        // the vertical range stays as given.
        config.bmin[0] -= BorderWidth();
        config.bmin[2] -= BorderWidth();
        config.bmax[0] += BorderWidth();
        config.bmax[2] += BorderWidth();

        // Otherwise a failure here could report an error left from an earlier tile.
        m_context.ClearError();
        rcContext* ctx = &m_context;
        const int vertexCount = static_cast<int>(verts.size() / 3);
        const int triangleCount = static_cast<int>(tris.size() / 3);

        std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
        if (!solid || !rcCreateHeightfield(ctx, *solid, config.width, config.height, config.bmin, config.bmax,
                                           config.cs, config.ch))
        {
            error = StepError("creating the heightfield", m_context);
            return false;
        }
        std::vector<unsigned char>& areas = m_areas;
        // Every triangle starts as unwalkable; the next call marks just those within the slope
        // limit. Steep ones are still rasterised, since they block space.
        areas.assign(static_cast<std::size_t>(triangleCount), RC_NULL_AREA);
        rcMarkWalkableTriangles(ctx, config.walkableSlopeAngle, verts.data(), vertexCount, tris.data(), triangleCount,
                                areas.data());
        // The climb is also the merge threshold: where overlapping spans have tops within it, the
        // merged span keeps the walkable area.
        if (!rcRasterizeTriangles(ctx, verts.data(), vertexCount, tris.data(), areas.data(), triangleCount, *solid,
                                  config.walkableClimb))
        {
            error = StepError("rasterising the triangles", m_context);
            return false;
        }
        // Steps low enough to climb stay walkable; ledges and spans without head room do not.
        rcFilterLowHangingWalkableObstacles(ctx, config.walkableClimb, *solid);
        // These two only take walkability away, so they follow the filter above, which can grant
        // it.
        rcFilterLedgeSpans(ctx, config.walkableHeight, config.walkableClimb, *solid);
        rcFilterWalkableLowHeightSpans(ctx, config.walkableHeight, *solid);

        std::unique_ptr<rcCompactHeightfield, CompactHeightfieldDeleter> compact(rcAllocCompactHeightfield());
        if (!compact || !rcBuildCompactHeightfield(ctx, config.walkableHeight, config.walkableClimb, *solid, *compact))
        {
            error = StepError("compacting the heightfield", m_context);
            return false;
        }
        // The compact field holds its own copy of the open space, so the larger solid one can be
        // freed before the remaining steps.
        solid.reset();
        // Erosion comes before the distance field and regions, which are built from the cells
        // still walkable. It keeps polygon edges an agent's radius from walls, so paths can treat
        // the agent as a point.
        if (config.walkableRadius > 0 && !rcErodeWalkableArea(ctx, config.walkableRadius, *compact))
        {
            error = StepError("eroding the walkable area", m_context);
            return false;
        }
        // The regions grow from the distance field, so the order is fixed. Passing the border size
        // keeps border cells out of the contours, and the resulting meshes have the tile's own
        // bounds again.
        if (!rcBuildDistanceField(ctx, *compact) ||
            !rcBuildRegions(ctx, *compact, config.borderSize, config.minRegionArea, config.mergeRegionArea))
        {
            error = StepError("building the regions", m_context);
            return false;
        }

        std::unique_ptr<rcContourSet, ContourSetDeleter> contours(rcAllocContourSet());
        if (!contours ||
            !rcBuildContours(ctx, *compact, config.maxSimplificationError, config.maxEdgeLen, *contours))
        {
            error = StepError("tracing the contours", m_context);
            return false;
        }
        // Nothing walkable survived the filters and erosion; that is a valid empty tile, not an
        // error.
        if (contours->nconts == 0)
            return true;

        std::unique_ptr<rcPolyMesh, RecastPolyMeshDeleter> polyMesh(rcAllocPolyMesh());
        if (!polyMesh || !rcBuildPolyMesh(ctx, *contours, config.maxVertsPerPoly, *polyMesh))
        {
            error = StepError("building the polygons", m_context);
            return false;
        }
        std::unique_ptr<rcPolyMeshDetail, RecastDetailMeshDeleter> detailMesh(rcAllocPolyMeshDetail());
        // Samples heights from the compact field, which must therefore still be alive here.
        if (!detailMesh || !rcBuildPolyMeshDetail(ctx, *polyMesh, *compact, config.detailSampleDist,
                                                  config.detailSampleMaxError, *detailMesh))
        {
            error = StepError("building the height detail", m_context);
            return false;
        }
        // Vertex indices are 16-bit and 0xffff marks an unused polygon corner, so Detour refuses a
        // tile with this many.
        if (polyMesh->nverts >= 0xffff)
        {
            error = "the tile has too many vertices; lower TileSize";
            return false;
        }
        for (int i = 0; i < polyMesh->npolys; ++i)
        {
            // Read before the area is overwritten below. A polygon left with flag 0 matches no
            // query filter, since a filter needs at least one shared flag.
            const bool walkable = polyMesh->areas[i] == RC_WALKABLE_AREA;
            polyMesh->areas[i] = c_GroundArea;
            polyMesh->flags[i] = walkable ? c_GroundFlag : 0;
        }
        // Handed over only once both meshes are complete, so the cache never holds one without the
        // other.
        out.PolyMesh = std::move(polyMesh);
        out.DetailMesh = std::move(detailMesh);
        return true;
    }

    // Call it on the thread that will run CreateTileData. Ten links reserve 60 floats of endpoints
    // and 10 entries elsewhere; a smaller later request shrinks nothing.
    void NavTileBuilder::ReserveLinks(std::size_t links)
    {
        s_links.Verts.reserve(6 * links);
        s_links.Radii.reserve(links);
        s_links.Flags.reserve(links);
        s_links.Areas.reserve(links);
        s_links.Directions.reserve(links);
        s_links.Ids.reserve(links);
    }

    bool NavTileBuilder::CreateTileData(const NavTileCache& tile, std::span<const NavTileLink> links,
                                        unsigned char*& data, int& size, std::string& error) const
    {
        // Set before any check, so a failed call leaves the caller with null and nothing to free.
        data = nullptr;
        size = 0;
        if (!tile.HasPolygons())
        {
            error = "the tile holds no walkable ground";
            return false;
        }
        const rcPolyMesh& poly = *tile.PolyMesh;
        const rcPolyMeshDetail& detail = *tile.DetailMesh;

        // Kept per thread from one tile to the next: laying a link in play rebuilds its tiles
        // without allocating once these have grown to the level's links.
        std::vector<float>& linkVerts = s_links.Verts;
        std::vector<float>& linkRadii = s_links.Radii;
        std::vector<unsigned short>& linkFlags = s_links.Flags;
        std::vector<unsigned char>& linkAreas = s_links.Areas;
        std::vector<unsigned char>& linkDirections = s_links.Directions;
        std::vector<unsigned int>& linkIds = s_links.Ids;
        // Clearing keeps the capacity, which is what lets later tiles reuse the memory.
        linkVerts.clear();
        linkRadii.clear();
        linkFlags.clear();
        linkAreas.clear();
        linkDirections.clear();
        linkIds.clear();
        for (const NavTileLink& link : links)
        {
            linkVerts.insert(linkVerts.end(), {link.Start.x, link.Start.y, link.Start.z, link.End.x, link.End.y, link.End.z});
            linkRadii.push_back(link.Radius);
            linkFlags.push_back(c_LinkFlag);
            linkAreas.push_back(c_LinkArea);
            // With 0 the link can be crossed from Start to End only.
            linkDirections.push_back(link.Bidirectional ? DT_OFFMESH_CON_BIDIR : 0);
            linkIds.push_back(link.UserId);
        }

        dtNavMeshCreateParams params{};
        params.verts = poly.verts;
        params.vertCount = poly.nverts;
        params.polys = poly.polys;
        params.polyAreas = poly.areas;
        params.polyFlags = poly.flags;
        params.polyCount = poly.npolys;
        params.nvp = poly.nvp;
        params.detailMeshes = detail.meshes;
        params.detailVerts = detail.verts;
        params.detailVertsCount = detail.nverts;
        params.detailTris = detail.tris;
        params.detailTriCount = detail.ntris;
        // Detour copies these arrays into the blob, so they need to stay unchanged only until
        // dtCreateNavMeshData returns.
        params.offMeshConVerts = linkVerts.data();
        params.offMeshConRad = linkRadii.data();
        params.offMeshConFlags = linkFlags.data();
        params.offMeshConAreas = linkAreas.data();
        params.offMeshConDir = linkDirections.data();
        params.offMeshConUserID = linkIds.data();
        // A link given to the tiles at both its ends is not doubled: Detour stores it in the tile
        // that holds its start.
        params.offMeshConCount = static_cast<int>(links.size());
        // Detour takes these in world units, so they come from the settings and not from the cell
        // counts in m_config.
        params.walkableHeight = m_settings.AgentHeight;
        params.walkableRadius = m_settings.AgentRadius;
        params.walkableClimb = m_settings.AgentMaxClimb;
        params.tileX = tile.Coord.X;
        // Detour's tile grid is flat, so its y is the world's z.
        params.tileY = tile.Coord.Z;
        params.tileLayer = 0;
        rcVcopy(params.bmin, poly.bmin);
        rcVcopy(params.bmax, poly.bmax);
        params.cs = m_config.cs;
        params.ch = m_config.ch;
        params.buildBvTree = true;

        if (!dtCreateNavMeshData(&params, &data, &size))
        {
            error = "Detour could not make the tile's data";
            return false;
        }
        return true;
    }
}
