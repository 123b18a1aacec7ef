/*
 * Turns triangle geometry into a tiled Detour mesh, either in one blocking call or on background
 * threads, and keeps links laid on it by rebuilding single tiles. Both kinds of bake run the same
 * stages over a job: check the input and sort triangles into tiles, voxelise the tiles on several
 * threads, add them to a new Detour mesh on one thread, then adopt that mesh. The current mesh is
 * not touched before adoption, so a failed bake leaves it in use. Starting a bake or clearing
 * first calls off a pending one, and a background result takes effect when it is settled. Link
 * placement needs an adopted mesh and its settings.
 */
#include "engine/nav/detail/NavMeshImpl.h"

#include "engine/log/Log.h"
#include "engine/nav/NavMeshGeometry.h"
#include "engine/nav/detail/NavPolyFlags.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace engine::detail
{
    namespace
    {
        /// A rebuilt tile's new Detour blob, until it takes the old one's place.
        struct Blob
        {
            NavTileCoord Coord;
            // Owned by hand: a rebuild either passes it to the tile's cache or frees it with
            // dtFree.
            unsigned char* Data = nullptr;
            int Size = 0;
        };
        // What a rebuild lists, kept from one rebuild to the next.
        thread_local std::vector<Blob> s_blobs;
        thread_local std::vector<NavTileLink> s_tileLinks;

        // Detour's 32-bit polygon references share 22 bits between the tile and the polygon index.
        constexpr int c_TileAndPolyBits = 22;
        // Keeping at least 10 bits for polygons leaves at most 12 for tiles, so a mesh can have up
        // to 4096 tiles, each then with room for 1024 polygons.
        constexpr int c_MinPolyBits = 10;
        // Size of the node pool for a Detour search; a path search that runs out of nodes gives
        // back a partial path.
        constexpr int c_QueryNodes = 2048;

        // Cuts the text to 255 characters, which is why callers append messages of unknown length
        // with + instead of passing them in. The values must match the format and be plain C
        // types, since they go through C varargs.
        std::string Format(const char* format, auto... values)
        {
            char buffer[256];
            std::snprintf(buffer, sizeof(buffer), format, values...);
            return buffer;
        }

        std::string Describe(const glm::vec3& p)
        {
            return Format("(%.2f, %.2f, %.2f)", static_cast<double>(p.x), static_cast<double>(p.y),
                          static_cast<double>(p.z));
        }

        // Writes the error only when the rule is broken and returns the outcome, so a chain of
        // checks joined with && stops at the first bad setting and names that one.
        bool CheckSetting(bool ok, const char* field, const char* rule, double value, std::string& error)
        {
            if (!ok)
                error = Format("NavMeshBuildSettings.%s must be %s (is %g)", field, rule, value);
            return ok;
        }

        bool ValidateSettings(const NavMeshBuildSettings& s, std::string& error)
        {
            // The finite test matters because infinity would pass the comparison with 0.
            const auto positive = [](float v) { return std::isfinite(v) && v > 0.0f; };
            const auto nonNegative = [](float v) { return std::isfinite(v) && v >= 0.0f; };
            // A CellSize of 0 makes this quotient useless, but it is read only after the CellSize
            // check has passed. A 32 m tile with 0.25 m cells gives 128 cells and is accepted; a 2
            // m tile gives 8 and is refused.
            const double tileCells = static_cast<double>(s.TileSize) / static_cast<double>(s.CellSize);
            // The order matters where one rule builds on another: CellHeight is checked before
            // AgentHeight is compared with it. With a CellHeight of 0.25, AgentHeight must be at
            // least 0.75.
            return CheckSetting(positive(s.CellSize), "CellSize", "above 0", s.CellSize, error) &&
                   CheckSetting(positive(s.CellHeight), "CellHeight", "above 0", s.CellHeight, error) &&
                   CheckSetting(nonNegative(s.AgentRadius), "AgentRadius", "0 or more", s.AgentRadius, error) &&
                   CheckSetting(std::isfinite(s.AgentHeight) && s.AgentHeight >= 3.0f * s.CellHeight, "AgentHeight",
                                "at least three cell heights", s.AgentHeight, error) &&
                   CheckSetting(nonNegative(s.AgentMaxClimb), "AgentMaxClimb", "0 or more", s.AgentMaxClimb, error) &&
                   CheckSetting(nonNegative(s.AgentMaxSlope) && s.AgentMaxSlope < 90.0f, "AgentMaxSlope",
                                "from 0 to below 90 degrees", s.AgentMaxSlope, error) &&
                   CheckSetting(std::isfinite(s.TileSize) && tileCells >= 16.0 && tileCells <= 1024.0, "TileSize",
                                "16 to 1024 cells", s.TileSize, error) &&
                   CheckSetting(s.RegionMinSize >= 0, "RegionMinSize", "0 or more", s.RegionMinSize, error) &&
                   CheckSetting(s.RegionMergeSize >= 0, "RegionMergeSize", "0 or more", s.RegionMergeSize, error) &&
                   CheckSetting(nonNegative(s.EdgeMaxLength), "EdgeMaxLength", "0 or more", s.EdgeMaxLength, error) &&
                   CheckSetting(nonNegative(s.EdgeMaxError), "EdgeMaxError", "0 or more", s.EdgeMaxError, error) &&
                   CheckSetting(nonNegative(s.DetailSampleDistance), "DetailSampleDistance", "0 or more",
                                s.DetailSampleDistance, error) &&
                   CheckSetting(nonNegative(s.DetailSampleMaxError), "DetailSampleMaxError", "0 or more",
                                s.DetailSampleMaxError, error) &&
                   CheckSetting(nonNegative(s.LinkSnapDistance), "LinkSnapDistance", "0 or more", s.LinkSnapDistance,
                                error) &&
                   CheckSetting(s.BakeThreads >= 1, "BakeThreads", "1 or more", s.BakeThreads, error) &&
                   CheckSetting(positive(s.QueryHalfExtents.x) && positive(s.QueryHalfExtents.y) &&
                                    positive(s.QueryHalfExtents.z),
                                "QueryHalfExtents", "above 0 on every axis",
                                std::min({s.QueryHalfExtents.x, s.QueryHalfExtents.y, s.QueryHalfExtents.z}), error);
        }

        // Preparation indexes the vertices without checks of its own, so it must not run on
        // geometry that fails here. Only vertices used by a triangle are tested for being finite.
        bool ValidateGeometry(const NavMeshGeometry& geometry, std::string& error)
        {
            if (geometry.IsEmpty())
            {
                error = "NavMeshGeometry holds no triangles";
                return false;
            }
            const auto& vertices = geometry.Vertices();
            const auto& indices = geometry.Indices();
            if (indices.size() % 3 != 0)
            {
                error = Format("NavMeshGeometry has %zu indices, not a whole number of triangles", indices.size());
                return false;
            }
            for (std::size_t i = 0; i < indices.size(); ++i)
            {
                const std::int32_t index = indices[i];
                if (index < 0 || static_cast<std::size_t>(index) >= vertices.size())
                {
                    error = Format("NavMeshGeometry triangle %zu: vertex index out of range (%zu vertices)", i / 3,
                                   vertices.size());
                    return false;
                }
                const glm::vec3& v = vertices[static_cast<std::size_t>(index)];
                if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
                {
                    error = Format("NavMeshGeometry vertex %d of triangle %zu is not finite", index, i / 3);
                    return false;
                }
            }
            return true;
        }

        // Smallest number of bits whose power of two reaches the value: 1 gives 0, 5 gives 3 and 8
        // gives 3. The value must not exceed 2^31, or the shift would run past the width of the
        // type.
        int CeilLog2(unsigned int value)
        {
            int bits = 0;
            while ((1u << bits) < value)
                ++bits;
            return bits;
        }
    }

    NavMeshImpl::NavMeshImpl()
    {
        // A Detour filter passes a polygon that has at least one included flag and no excluded
        // one.
        AllFilter.setIncludeFlags(c_GroundFlag | c_LinkFlag);
        AllFilter.setExcludeFlags(0);
        GroundFilter.setIncludeFlags(c_GroundFlag);
        GroundFilter.setExcludeFlags(c_LinkFlag);
    }

    // Runs on the calling thread and fills the job with copies of all that the voxelising threads
    // read. On failure the reason is in Output.Error and Output.Baked stays null, which is what
    // adoption tests.
    bool NavMeshImpl::Prepare(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings, NavBakeJob& job)
    {
        job.Started = std::chrono::steady_clock::now();
        job.Settings = settings;
        std::string& error = job.Output.Error;
        if (!ValidateSettings(settings, error) || !ValidateGeometry(geometry, error))
            return false;

        const auto& vertices = geometry.Vertices();
        const auto& indices = geometry.Indices();
        // The bounds follow the indices, not the vertex list, so a stray vertex that no triangle
        // uses does not stretch the grid.
        glm::vec3 boundsMin(vertices[static_cast<std::size_t>(indices[0])]);
        glm::vec3 boundsMax(boundsMin);
        for (const std::int32_t index : indices)
        {
            boundsMin = glm::min(boundsMin, vertices[static_cast<std::size_t>(index)]);
            boundsMax = glm::max(boundsMax, vertices[static_cast<std::size_t>(index)]);
        }

        job.Baked = std::make_shared<NavBakedMesh>();
        NavBakedMesh& baked = *job.Baked;
        baked.Builder = std::make_unique<NavTileBuilder>(settings);
        // Taken from the builder's cell count, so it can differ from settings.TileSize. All tile
        // placement must use this value, or the tiles would not line up with the voxel grid.
        baked.TileWorldSize = static_cast<float>(baked.Builder->TileCells()) * settings.CellSize;
        baked.Origin = boundsMin;
        // A metre of slack keeps ground at the very top or bottom of the level, and link ends
        // snapped onto it, inside every tile's vertical range.
        baked.MinY = boundsMin.y - 1.0f;
        baked.MaxY = boundsMax.y + 1.0f;
        // Ground with no extent along an axis still gets one tile. 100 m of ground with 32 m tiles
        // gives 3.125, rounded up to 4. The counts stay in double until the limit below is
        // checked, so a huge level cannot overflow an int.
        const double tilesX = std::max(1.0, std::ceil((static_cast<double>(boundsMax.x) - boundsMin.x) / baked.TileWorldSize));
        const double tilesZ = std::max(1.0, std::ceil((static_cast<double>(boundsMax.z) - boundsMin.z) / baked.TileWorldSize));
        if (tilesX * tilesZ > static_cast<double>(1 << (c_TileAndPolyBits - c_MinPolyBits)))
        {
            error = Format("NavMeshGeometry spans %.0f x %.0f tiles of %.1f m, more than a mesh can address; raise "
                           "NavMeshBuildSettings.TileSize",
                           tilesX, tilesZ, static_cast<double>(baked.TileWorldSize));
            return false;
        }
        baked.TilesX = static_cast<int>(tilesX);
        baked.TilesZ = static_cast<int>(tilesZ);
        const int tileCount = baked.TilesX * baked.TilesZ;
        const int tileBits = CeilLog2(static_cast<unsigned int>(tileCount));

        dtNavMeshParams meshParams{};
        meshParams.orig[0] = baked.Origin.x;
        meshParams.orig[1] = baked.Origin.y;
        meshParams.orig[2] = baked.Origin.z;
        meshParams.tileWidth = baked.TileWorldSize;
        meshParams.tileHeight = baked.TileWorldSize;
        // Tile and polygon bits always add up to 22, which leaves Detour the 10 salt bits that
        // init demands of a 32-bit reference. For 12 tiles, tileBits is 4, so there is room for 16
        // tiles and 2^18 polygons in each.
        meshParams.maxTiles = 1 << tileBits;
        meshParams.maxPolys = 1 << (c_TileAndPolyBits - tileBits);
        baked.Mesh.reset(dtAllocNavMesh());
        baked.Query.reset(dtAllocNavMeshQuery());
        // The query keeps a plain pointer to the mesh, so the mesh is initialised first and both
        // live in the same NavBakedMesh.
        if (!baked.Mesh || dtStatusFailed(baked.Mesh->init(&meshParams)) || !baked.Query ||
            dtStatusFailed(baked.Query->init(baked.Mesh.get(), c_QueryNodes)))
        {
            error = "Detour could not set up the navigation mesh";
            return false;
        }

        // Sort the triangles into every tile their footprint (grown by the tile border) touches.
        const float border = baked.Builder->BorderWidth();
        job.TileTriangles.assign(static_cast<std::size_t>(tileCount), {});
        for (std::size_t t = 0; t + 2 < indices.size(); t += 3)
        {
            const glm::vec3& a = vertices[static_cast<std::size_t>(indices[t])];
            const glm::vec3& b = vertices[static_cast<std::size_t>(indices[t + 1])];
            const glm::vec3& c = vertices[static_cast<std::size_t>(indices[t + 2])];
            // Only x and z grow, because each tile spans the full height. With 32 m tiles from 0
            // and a 1 m border, a triangle from x = 30 to 31.5 reaches 32.5 and goes into tiles 0
            // and 1.
            const glm::vec3 low = glm::min(a, glm::min(b, c)) - glm::vec3(border, 0.0f, border);
            const glm::vec3 high = glm::max(a, glm::max(b, c)) + glm::vec3(border, 0.0f, border);
            const NavTileCoord first = baked.CoordOf(low);
            const NavTileCoord last = baked.CoordOf(high);
            // The border can carry triangles at the rim past the grid, to tile -1 or TilesX, so
            // the range is clamped to tiles that exist.
            for (int z = std::max(0, first.Z); z <= std::min(baked.TilesZ - 1, last.Z); ++z)
            {
                for (int x = std::max(0, first.X); x <= std::min(baked.TilesX - 1, last.X); ++x)
                {
                    // Tiles are numbered row by row, and the same number indexes Tiles, TileErrors
                    // and TileOk. With TilesX = 4, tile (2, 1) is number 6; 6 % 4 and 6 / 4 give
                    // the coordinates back.
                    std::vector<int>& bin = job.TileTriangles[static_cast<std::size_t>(z * baked.TilesX + x)];
                    bin.insert(bin.end(), {indices[t], indices[t + 1], indices[t + 2]});
                }
            }
        }
        // Vertex i starts at float 3 * i and the order is unchanged, so the indices in the bins
        // stay valid.
        job.FlatVertices.clear();
        job.FlatVertices.reserve(vertices.size() * 3);
        for (const glm::vec3& v : vertices)
            job.FlatVertices.insert(job.FlatVertices.end(), {v.x, v.y, v.z});

        baked.Tiles.resize(static_cast<std::size_t>(tileCount));
        job.GroundTiles.clear();
        std::size_t mostTriangles = 0;
        for (int index = 0; index < tileCount; ++index)
        {
            baked.Tiles[static_cast<std::size_t>(index)].Coord = NavTileCoord{index % baked.TilesX, index / baked.TilesX};
            const std::size_t triangles = job.TileTriangles[static_cast<std::size_t>(index)].size() / 3;
            // Tiles without triangles are not handed to the threads, but they keep a cache entry
            // with their coordinate.
            if (triangles > 0)
                job.GroundTiles.push_back(index);
            mostTriangles = std::max(mostTriangles, triangles);
        }
        job.TileErrors.assign(static_cast<std::size_t>(tileCount), {});
        // Sized before the threads start, as each thread writes straight into the entries of the
        // tiles it draws.
        job.TileOk.assign(static_cast<std::size_t>(tileCount), 1);
        job.Next.store(0);
        // Any thread may draw the busiest tile, so each builder is reserved for that one.
        baked.Builder->Reserve(mostTriangles);
        job.HelperBuilders.clear();
        // Counting starts at 1 because the first thread uses baked.Builder: four threads need
        // three helpers. ThreadCount reads GroundTiles, so that list must be complete by now.
        for (std::size_t t = 1; t < ThreadCount(job); ++t)
        {
            job.HelperBuilders.push_back(std::make_unique<NavTileBuilder>(settings));
            job.HelperBuilders.back()->Reserve(mostTriangles);
        }
        return true;
    }

    std::size_t NavMeshImpl::ThreadCount(const NavBakeJob& job)
    {
        // The smallest of the setting, the hardware threads and the tiles with ground, but at
        // least 1. BakeThreads = 8 on a 16-thread machine with 3 ground tiles gives 3.
        // hardware_concurrency may return 0 when it does not know.
        const auto wanted = static_cast<std::size_t>(job.Settings.BakeThreads);
        return std::max<std::size_t>(
            1, std::min({wanted, static_cast<std::size_t>(std::max(1u, std::thread::hardware_concurrency())),
                         job.GroundTiles.size()}));
    }

    void NavMeshImpl::VoxeliseTiles(NavBakeJob& job, NavTileBuilder& builder)
    {
        // Tiles voxelise apart from each other, so they are shared out among a few threads, each
        // with a builder of its own.
        NavBakedMesh& baked = *job.Baked;
        // Next is a shared atomic counter, so each tile goes to exactly one thread, and a thread
        // that got quick tiles simply draws more of them.
        for (std::size_t k = job.Next++; k < job.GroundTiles.size(); k = job.Next++)
        {
            // Looked at between tiles, so a tile already begun is finished. Skipped tiles keep
            // their initial TileOk of 1, so only the cancel test at the start of JoinTiles keeps
            // them from passing as done.
            if (job.Cancel.load(std::memory_order_relaxed))
                return;
            const int index = job.GroundTiles[k];
            const int x = index % baked.TilesX;
            const int z = index / baked.TilesX;
            const float tileMin[3] = {baked.Origin.x + static_cast<float>(x) * baked.TileWorldSize, baked.MinY,
                                      baked.Origin.z + static_cast<float>(z) * baked.TileWorldSize};
            const float tileMax[3] = {tileMin[0] + baked.TileWorldSize, baked.MaxY, tileMin[2] + baked.TileWorldSize};
            const auto i = static_cast<std::size_t>(index);
            job.TileOk[i] = builder.Voxelise(NavTileCoord{x, z}, tileMin, tileMax, job.FlatVertices,
                                             job.TileTriangles[i], baked.Tiles[i], job.TileErrors[i]) ? 1 : 0;
        }
    }

    // Must run on one thread after all voxelising threads are joined. Output.Baked is filled only
    // at the very end, so any early return leaves it null and marks the bake as failed.
    void NavMeshImpl::JoinTiles(NavBakeJob& job)
    {
        NavBakeOutput& out = job.Output;
        const auto finish = [&] {
            out.Milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - job.Started).count();
        };
        if (job.Cancel.load(std::memory_order_relaxed))
        {
            out.Error = "the bake was called off";
            return finish();
        }
        NavBakedMesh& baked = *job.Baked;
        for (const int index : job.GroundTiles)
        {
            const auto i = static_cast<std::size_t>(index);
            const NavTileCoord coord = baked.Tiles[i].Coord;
            ++out.TilesVoxelised;
            if (!job.TileOk[i])
            {
                out.Error = Format("NavMesh tile (%d, %d): ", coord.X, coord.Z) + job.TileErrors[i];
                return finish();
            }
            // Triangles may leave no polygons in a tile, for which no Detour tile is made.
            if (baked.TileAt(coord).HasPolygons())
            {
                if (!AddTileData(baked, coord, out.Error))
                    return finish();
                ++out.TileBuilds;
            }
        }
        out.Baked = std::move(job.Baked);
        finish();
    }

    // Blocks until the mesh is adopted or refused, with the calling thread doing its share of the
    // voxelising. A pending background bake is lost even if this one fails.
    bool NavMeshImpl::Bake(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings, std::string& error)
    {
        DropPending();
        NavBakeJob job;
        if (Prepare(geometry, settings, job))
        {
            std::vector<std::thread> helpers;
            // The helpers hold references to the local job and to elements of HelperBuilders, so
            // they must be joined before this scope ends and the list must not change meanwhile.
            for (const std::unique_ptr<NavTileBuilder>& builder : job.HelperBuilders)
                helpers.emplace_back([&job, &builder] { VoxeliseTiles(job, *builder); });
            VoxeliseTiles(job, *job.Baked->Builder);
            for (std::thread& helper : helpers)
                helper.join();
            JoinTiles(job);
        }
        LastWaitMs = 0.0;
        const bool ok = Adopt(std::move(job.Output), settings, error);
        LastResult = ok ? NavResult::Success() : NavResult::Failure(error);
        return ok;
    }

    // The geometry is needed only during this call, since Prepare copies its vertices and indices
    // into the job. The outcome, good or bad, comes out through Settle.
    void NavMeshImpl::BeginBake(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings)
    {
        DropPending();
        Pending = std::make_unique<NavPendingBake>();
        // The threads keep this address. It stays valid when Settle moves the unique_ptr, because
        // the object itself does not move.
        NavPendingBake* bake = Pending.get();
        NavBakeJob& job = bake->Job;
        if (!Prepare(geometry, settings, job))
        {
            // Bad input is reported when the bake is taken in, as for one that fails later.
            bake->Done.store(true, std::memory_order_release);
            return;
        }
        // Every thread is started from here, so that the bake's own threads take nothing from the heap.
        for (const std::unique_ptr<NavTileBuilder>& builder : job.HelperBuilders)
            bake->Helpers.emplace_back([&job, &builder] { VoxeliseTiles(job, *builder); });
        // Started last, because it walks the Helpers list, which must be full by then. It joins
        // the helpers itself, so joining Lead waits for the whole bake.
        bake->Lead = std::thread([bake] {
            VoxeliseTiles(bake->Job, *bake->Job.Baked->Builder);
            for (std::thread& helper : bake->Helpers)
                helper.join();
            JoinTiles(bake->Job);
            // The release order lets a thread that reads Done with acquire see the finished output
            // as well.
            bake->Done.store(true, std::memory_order_release);
        });
    }

    // Waits for a pending bake and adopts it. With none pending it repeats the last result, so
    // calling it again is harmless.
    bool NavMeshImpl::Settle(std::string& error)
    {
        if (!Pending)
        {
            error = LastResult.Message;
            return LastResult.Ok;
        }
        // Taken off first: whatever the adoption does, the bake is no longer pending.
        const std::unique_ptr<NavPendingBake> bake = std::move(Pending);
        const auto waitStart = std::chrono::steady_clock::now();
        // Not joinable when preparation failed, as no thread was started then.
        if (bake->Lead.joinable())
            bake->Lead.join();
        LastWaitMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - waitStart).count();
        const bool ok = Adopt(std::move(bake->Job.Output), bake->Job.Settings, error);
        LastResult = ok ? NavResult::Success() : NavResult::Failure(error);
        return ok;
    }

    // The threads point into the pending bake, so they are told to stop and joined before it is
    // destroyed. The wait can last as long as the tiles in progress.
    void NavMeshImpl::DropPending()
    {
        if (!Pending)
            return;
        Pending->Job.Cancel.store(true, std::memory_order_relaxed);
        if (Pending->Lead.joinable())
            Pending->Lead.join();
        Pending.reset();
        LastResult = NavResult::Failure("the bake was called off by a newer one or a clear");
    }

    NavMeshImpl::~NavMeshImpl() { DropPending(); }

    // The work counts go into Stats even for a failed bake, but in that case the mesh, Settings
    // and Generation stay as they were.
    bool NavMeshImpl::Adopt(NavBakeOutput&& out, const NavMeshBuildSettings& settings, std::string& error)
    {
        Stats.TilesVoxelised += out.TilesVoxelised;
        Stats.TileBuilds += out.TileBuilds;
        LastBakeMs = out.Milliseconds;
        if (!out.Baked)
        {
            error = out.Error;
            return false;
        }
        Baked = std::move(out.Baked);
        // Set before the links are laid, because PlaceLink takes its snap distance and agent sizes
        // from here.
        Settings = settings;
        ++Generation;
        ++Revision;

        // Links outlive bakes: lay each again on the new ground, in id order.
        std::vector<NavTileCoord> touched;
        for (auto& [id, link] : Links)
        {
            std::string linkError;
            if (!PlaceLink(link, linkError))
            {
                Log::Warning("[NavMesh] link " + std::to_string(id) + " left out of the new mesh: " + linkError);
                // The link stays registered with Placed false, so the next adopted bake tries it
                // again.
                continue;
            }
            // Each tile may be listed only once: a second blob for the same spot would be refused
            // by Detour as already occupied.
            for (const NavTileCoord coord : {link.StartTile, link.EndTile})
                if (std::find(touched.begin(), touched.end(), coord) == touched.end())
                    touched.push_back(coord);
        }
        if (!touched.empty())
        {
            std::string linkError;
            if (!RebuildTiles(touched, linkError))
                Log::Warning("[NavMesh] links could not be laid after the bake: " + linkError);
        }
        CountPolygons();
        return true;
    }

    // The links stay registered but unplaced, ready for the next bake. The pending bake is dropped
    // before the mesh test, since there may be one even when no mesh exists yet.
    void NavMeshImpl::Clear()
    {
        DropPending();
        if (!Baked)
            return;
        Baked.reset();
        for (auto& [id, link] : Links)
            link.Placed = false;
        ++Generation;
        ++Revision;
        CountPolygons();
    }

    bool NavMeshImpl::AddTileData(NavBakedMesh& baked, NavTileCoord coord, std::string& error)
    {
        NavTileCache& tile = baked.TileAt(coord);
        unsigned char* data = nullptr;
        int size = 0;
        std::string tileError;
        // The flags argument of 0 means Detour does not own the blob. The tile cache takes it
        // after success and must keep it for as long as the tile is in the mesh.
        if (!baked.Builder->CreateTileData(tile, {}, data, size, tileError) ||
            dtStatusFailed(baked.Mesh->addTile(data, size, 0, 0, nullptr)))
        {
            dtFree(data);
            error = Format("NavMesh tile (%d, %d): ", coord.X, coord.Z) +
                    (tileError.empty() ? std::string("Detour refused the tile") : tileError);
            return false;
        }
        tile.Data.reset(data);
        tile.DataSize = size;
        return true;
    }

    // Placed is cleared first, so each failure leaves the link out of rebuilds. Start, End and the
    // tiles may already be partly overwritten by then, so they count only while Placed is true.
    bool NavMeshImpl::PlaceLink(NavLinkRecord& link, std::string& error) const
    {
        link.Placed = false;
        if (!Baked)
        {
            error = "no navigation mesh is baked";
            return false;
        }
        const NavLinkDesc& desc = link.Desc;
        if (!std::isfinite(desc.Width) || desc.Width < 0.0f)
        {
            error = Format("NavLinkDesc.Width must be 0 or more (is %g)", static_cast<double>(desc.Width));
            return false;
        }
        // Never narrower than the agent: with an AgentRadius of 0.6, a Width of 1 gives 0.6
        // instead of 0.5. The search below reaches at least this far sideways.
        link.Radius = std::max(desc.Width * 0.5f, Settings.AgentRadius);
        const float reach = std::max(Settings.LinkSnapDistance, link.Radius);
        const glm::vec3 halfExtents(reach, std::max(Settings.AgentHeight, Settings.AgentMaxClimb), reach);
        // Snapped and Tile are references, so the loop writes straight into the link.
        const struct
        {
            const char* Name;
            const char* Field;
            const glm::vec3& Given;
            glm::vec3& Snapped;
            NavTileCoord& Tile;
        } ends[] = {{"start", "Start", desc.Start, link.Start, link.StartTile},
                                                   {"end", "End", desc.End, link.End, link.EndTile}};
        for (const auto& end : ends)
        {
            if (!std::isfinite(end.Given.x) || !std::isfinite(end.Given.y) || !std::isfinite(end.Given.z))
            {
                error = std::string("NavLinkDesc.") + end.Field + " is not finite";
                return false;
            }
            if (Baked->FindNearest(end.Given, halfExtents, AllFilter, end.Snapped) == 0)
            {
                error = Format("link %s %s is not within %.2f m of the navigation mesh", end.Name,
                               Describe(end.Given).c_str(), static_cast<double>(reach));
                return false;
            }
            // The tile is looked up from the snapped point, because snapping can move an end
            // across a tile border.
            const std::optional<NavTileCoord> tile = Baked->TileHolding(end.Snapped);
            if (!tile)
            {
                error = Format("link %s %s lies on no tile of the mesh", end.Name, Describe(end.Snapped).c_str());
                return false;
            }
            end.Tile = *tile;
        }
        // Detour connects links only within a tile or to its eight neighbours. Tiles (3, 3) and
        // (4, 4) are accepted, (3, 3) and (5, 3) are not.
        if (std::abs(link.StartTile.X - link.EndTile.X) > 1 || std::abs(link.StartTile.Z - link.EndTile.Z) > 1)
        {
            error = Format("link ends lie in tiles (%d, %d) and (%d, %d), which do not touch; a link must be "
                           "shorter than a tile (%.1f m)",
                           link.StartTile.X, link.StartTile.Z, link.EndTile.X, link.EndTile.Z,
                           static_cast<double>(Baked->TileWorldSize));
            return false;
        }
        link.Placed = true;
        return true;
    }

    void NavMeshImpl::ReserveRebuild(std::size_t tiles, std::size_t links)
    {
        // The scratch lists are thread-local, so reserving helps only if the rebuild later runs on
        // this same thread.
        s_blobs.reserve(tiles);
        s_tileLinks.reserve(links);
        LastRebuilt.reserve(tiles);
        NavTileBuilder::ReserveLinks(links);
    }

    // Expects coordinates inside the grid, each given once. Afterwards LastRebuilt names the tiles
    // that really changed, even when the result is false.
    bool NavMeshImpl::RebuildTiles(const std::vector<NavTileCoord>& coords, std::string& error)
    {
        LastRebuilt.clear();
        if (!Baked)
        {
            error = "no navigation mesh is baked";
            return false;
        }
        NavBakedMesh& baked = *Baked;

        // Make every new blob first: a refusal here leaves the mesh as it was.
        std::vector<Blob>& blobs = s_blobs;
        std::vector<NavTileLink>& tileLinks = s_tileLinks;
        blobs.clear();
        for (const NavTileCoord coord : coords)
        {
            tileLinks.clear();
            // A link with ends in two tiles goes into both blobs, so both tiles must be rebuilt
            // when such a link changes.
            for (const auto& [id, link] : Links)
                if (link.Placed && (link.StartTile == coord || link.EndTile == coord))
                    tileLinks.push_back({link.Start, link.End, link.Radius, link.Desc.Bidirectional, id});
            Blob blob{coord};
            std::string tileError;
            if (!baked.Builder->CreateTileData(baked.TileAt(coord), tileLinks, blob.Data, blob.Size, tileError))
            {
                for (const Blob& made : blobs)
                    dtFree(made.Data);
                error = Format("NavMesh tile (%d, %d): ", coord.X, coord.Z) + tileError;
                return false;
            }
            ++Stats.TileBuilds;
            blobs.push_back(blob);
        }

        // Take all the old tiles out before adding the new ones, so that each new tile meets its
        // neighbours' new link capacity when Detour connects the links across.
        for (const Blob& blob : blobs)
        {
            // The reference is 0 for a spot that has no Detour tile yet. Removing a tile does not
            // free its blob, which the cache still owns; the fallback below depends on that.
            const dtTileRef ref = baked.Mesh->getTileRefAt(blob.Coord.X, blob.Coord.Z, 0);
            if (ref != 0)
                baked.Mesh->removeTile(ref, nullptr, nullptr);
        }
        bool ok = true;
        for (const Blob& blob : blobs)
        {
            NavTileCache& tile = baked.TileAt(blob.Coord);
            if (dtStatusSucceed(baked.Mesh->addTile(blob.Data, blob.Size, 0, 0, nullptr)))
            {
                // Frees the old blob, which is possible only now that the new one has taken its
                // place in the mesh.
                tile.Data.reset(blob.Data);
                tile.DataSize = blob.Size;
                LastRebuilt.push_back(blob.Coord);
                continue;
            }
            dtFree(blob.Data);
            // Puts the old tile back with its former links, while the other tiles go on to get
            // their new blobs.
            if (tile.Data)
                baked.Mesh->addTile(tile.Data.get(), tile.DataSize, 0, 0, nullptr);
            error = Format("NavMesh tile (%d, %d): Detour refused the rebuilt tile; the old one stays", blob.Coord.X,
                           blob.Coord.Z);
            ok = false;
        }
        // Counts up even when a tile was refused, because others may have changed. A failure while
        // the blobs were being made returns earlier and leaves Revision alone.
        ++Revision;
        return ok;
    }

    // Recounts from zero, so a cleared mesh reads 0. The numbers come from the cached ground
    // polygons, so the polygons Detour adds for links are not included.
    void NavMeshImpl::CountPolygons()
    {
        Stats.Tiles = 0;
        Stats.Polygons = 0;
        if (!Baked)
            return;
        for (const NavTileCache& tile : Baked->Tiles)
        {
            if (!tile.HasPolygons())
                continue;
            ++Stats.Tiles;
            Stats.Polygons += tile.PolyMesh->npolys;
        }
    }
}
