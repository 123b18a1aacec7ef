/*
 * Forwards navigation mesh calls to one shared implementation object and adds the logging, timing,
 * argument checks and link bookkeeping around it. Queries and link changes first run `Settle`,
 * which takes in a pending background bake, so a plain const read may block and swap the mesh.
 * Starting, polling, timing and clearing bakes skip that step. Path and position queries then snap
 * points onto the baked mesh, while link changes edit the registry and rebuild the tiles under the
 * link's ends, undoing the registration if an added link's rebuild fails.
 */
#include "engine/nav/NavMesh.h"

#include "engine/log/Log.h"
#include "engine/nav/NavMeshGeometry.h"
#include "engine/nav/detail/NavMeshImpl.h"
#include "engine/nav/detail/NavPolyFlags.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace engine
{
    using detail::NavLinkRecord;

    NavMesh::NavMesh() : m_impl(std::make_unique<detail::NavMeshImpl>()) {}

    // Defined here because the `unique_ptr` needs the complete `NavMeshImpl` type to delete it,
    // and the header only declares it.
    NavMesh::~NavMesh() = default;

    namespace
    {
        double MillisecondsSince(std::chrono::steady_clock::time_point start)
        {
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
    }

    NavResult NavMesh::Bake(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings)
    {
        const auto start = std::chrono::steady_clock::now();
        std::string error;
        const bool ok = m_impl->Bake(geometry, settings, error);
        // Written before the outcome is checked, so a failed bake is timed too. The bake runs
        // inside this call, so the figure covers all of it.
        m_impl->LastStartMs = MillisecondsSince(start);
        if (!ok)
        {
            Log::Error("[NavMesh] bake failed: " + error);
            return NavResult::Failure(error);
        }
        return NavResult::Success();
    }

    void NavMesh::BeginBake(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings)
    {
        const auto start = std::chrono::steady_clock::now();
        m_impl->BeginBake(geometry, settings);
        m_impl->LastStartMs = MillisecondsSince(start);
        // A new bake has not been waited for yet; without the reset the previous bake's wait would
        // still be reported.
        m_impl->LastWaitMs = 0.0;
    }

    bool NavMesh::BakePending() const { return m_impl->Pending != nullptr; }

    // Does not settle, so it can be polled every frame without blocking. The acquire load keeps
    // later reads of the bake's output from being ordered before the flag.
    bool NavMesh::BakeReady() const
    {
        return m_impl->Pending && m_impl->Pending->Done.load(std::memory_order_acquire);
    }

    NavResult NavMesh::FinishBake()
    {
        // Taken in (and a failure logged) as by any other call; a bake taken in before is not
        // logged again.
        Settle();
        return m_impl->LastResult;
    }

    NavBakeTiming NavMesh::LastBakeTiming() const
    {
        return {m_impl->LastStartMs, m_impl->LastWaitMs, m_impl->LastBakeMs};
    }

    // Const because only the object behind `m_impl` changes, which lets const queries call it.
    // With nothing pending it costs one pointer test.
    void NavMesh::Settle() const
    {
        if (!m_impl->Pending)
            return;
        std::string error;
        if (!m_impl->Settle(error))
            Log::Error("[NavMesh] bake failed: " + error);
    }

    // Does not settle first: waiting for a bake only to drop its mesh would be wasted time.
    void NavMesh::Clear() { m_impl->Clear(); }

    bool NavMesh::IsBaked() const
    {
        Settle();
        return m_impl->Baked != nullptr;
    }

    const NavMeshBuildSettings& NavMesh::Settings() const
    {
        Settle();
        return m_impl->Settings;
    }

    std::optional<glm::vec3> NavMesh::SamplePosition(const glm::vec3& point, float maxDistance) const
    {
        Settle();
        // NaN fails every comparison, so `maxDistance < 0` alone would let it through. A distance
        // of 0 is accepted.
        if (!m_impl->Baked || !std::isfinite(maxDistance) || maxDistance < 0.0f || !std::isfinite(point.x) ||
            !std::isfinite(point.y) || !std::isfinite(point.z))
            return std::nullopt;
        glm::vec3 nearest(0.0f);
        // The reach is a half extent on each axis. With a reach of 2, a point offset by 1.5 in
        // both x and z is inside the box but about 2.12 away, so the distance test below rejects
        // it.
        if (m_impl->Baked->FindNearest(point, glm::vec3(maxDistance), m_impl->AllFilter, nearest) == 0)
            return std::nullopt;
        // Detour searches a box; the reach asked for is a sphere.
        if (glm::distance(point, nearest) > maxDistance)
            return std::nullopt;
        return nearest;
    }

    NavPath NavMesh::FindPath(const glm::vec3& start, const glm::vec3& end) const
    {
        Settle();
        NavPath path;
        const detail::NavBakedMesh* baked = m_impl->Baked.get();
        if (!baked)
        {
            path.Message = "no navigation mesh is baked";
            return path;
        }
        const glm::vec3& extents = m_impl->Settings.QueryHalfExtents;
        glm::vec3 startOnMesh(0.0f);
        glm::vec3 endOnMesh(0.0f);
        const dtPolyRef startRef = baked->FindNearest(start, extents, m_impl->AllFilter, startOnMesh);
        const dtPolyRef endRef = baked->FindNearest(end, extents, m_impl->AllFilter, endOnMesh);
        // Reference 0 means no polygon was found. When both ends miss, the message names the
        // start.
        if (startRef == 0 || endRef == 0)
        {
            path.Message = startRef == 0 ? "the start is not on the navigation mesh" : "the end is not on the navigation mesh";
            return path;
        }
        std::vector<dtPolyRef> corridor;
        bool partial = false;
        glm::vec3 reached(0.0f);
        if (!baked->FindCorridor(startRef, startOnMesh, endRef, endOnMesh, m_impl->AllFilter, corridor, partial, reached))
        {
            path.Message = "Detour found no corridor";
            return path;
        }
        std::vector<glm::vec3> corners;
        std::vector<unsigned char> flags;
        // Aims at `reached` rather than `endOnMesh`, so a partial route ends where its corridor
        // does.
        baked->StraightPath(startOnMesh, reached, corridor.data(), static_cast<int>(corridor.size()), corners, flags);
        // `corners` and `flags` run in parallel; the Detour flag marks a corner where an off-mesh
        // link begins.
        for (std::size_t i = 0; i < corners.size(); ++i)
            path.Corners.push_back({corners[i], (flags[i] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) != 0});
        path.Status = partial ? NavPathStatus::Partial : NavPathStatus::Complete;
        return path;
    }

    NavLinkResult NavMesh::AddLink(const NavLinkDesc& link)
    {
        Settle();
        NavLinkResult result;
        NavLinkRecord record;
        record.Desc = link;
        if (!m_impl->PlaceLink(record, result.Message))
        {
            Log::Warning("[NavMesh] link not added: " + result.Message);
            return result;
        }
        // The id is spent even if the rebuild below fails: should link 5 be refused there, the
        // next one gets 6. That keeps ids from being reused.
        const std::uint32_t id = m_impl->NextLinkId++;
        if (!m_impl->SpareLinks.empty())
        {
            // A spare is a map node already allocated; giving it a new key and inserting it adds
            // the link without touching the heap.
            auto entry = std::move(m_impl->SpareLinks.back());
            m_impl->SpareLinks.pop_back();
            entry.key() = id;
            entry.mapped() = record;
            m_impl->Links.insert(std::move(entry));
        }
        else
            m_impl->Links.emplace(id, record);
        std::vector<NavTileCoord>& tiles = m_impl->LinkTiles;
        tiles.assign(1, record.StartTile);
        // Ends sharing a tile list it once, so it is not rebuilt twice.
        if (!(record.EndTile == record.StartTile))
            tiles.push_back(record.EndTile);
        if (!m_impl->RebuildTiles(tiles, result.Message))
        {
            // The link leaves the registry before the restoring rebuild, which would otherwise lay
            // it again.
            m_impl->GiveBackLink(m_impl->Links.find(id));
            // A tile that took the new blob before its neighbour was refused still holds the link.
            std::string restoreError;
            if (!m_impl->LastRebuilt.empty() && !m_impl->RebuildTiles(m_impl->LastRebuilt, restoreError))
                Log::Error("[NavMesh] tiles could not be restored: " + restoreError);
            Log::Error("[NavMesh] link not added: " + result.Message);
            return result;
        }
        // Set only here, so each earlier return hands back an invalid id and `Ok()` is false.
        result.Link.Value = id;
        return result;
    }

    NavResult NavMesh::RemoveLink(NavLinkId link)
    {
        Settle();
        const auto found = m_impl->Links.find(link.Value);
        if (found == m_impl->Links.end())
            return NavResult::Failure("no link with id " + std::to_string(link.Value));
        // Copied because giving the link back invalidates the iterator, and the tiles are still
        // needed.
        const NavLinkRecord record = found->second;
        m_impl->GiveBackLink(found);
        // A link that is not laid on a mesh has no tiles to rebuild, so unregistering it is
        // enough.
        if (!record.Placed || !m_impl->Baked)
            return NavResult::Success();
        std::vector<NavTileCoord>& tiles = m_impl->LinkTiles;
        tiles.assign(1, record.StartTile);
        if (!(record.EndTile == record.StartTile))
            tiles.push_back(record.EndTile);
        std::string error;
        // The registry entry is already gone, so after a failure here a second call with the same
        // id reports no such link.
        if (!m_impl->RebuildTiles(tiles, error))
        {
            Log::Error("[NavMesh] link " + std::to_string(link.Value) + " removed, but its tiles kept it: " + error);
            return NavResult::Failure(error);
        }
        return NavResult::Success();
    }

    std::optional<NavLinkDesc> NavMesh::FindLink(NavLinkId link) const
    {
        Settle();
        const auto found = m_impl->Links.find(link.Value);
        if (found == m_impl->Links.end())
            return std::nullopt;
        return found->second.Desc;
    }

    int NavMesh::LinkCount() const
    {
        Settle();
        return static_cast<int>(m_impl->Links.size());
    }

    void NavMesh::ReserveLinks(int links)
    {
        const auto want = static_cast<size_t>(std::max(links, 0));
        // Leaves room for registered links to come back as spares as well: with 3 registered and 5
        // wanted, the list holds 8.
        m_impl->SpareLinks.reserve(m_impl->Links.size() + want);
        m_impl->LinkTiles.reserve(2);
        std::map<std::uint32_t, NavLinkRecord> made;
        while (m_impl->SpareLinks.size() < want)
        {
            // Nodes can only be made inside a map, so each is built in a temporary one and
            // extracted. Key 0 is a placeholder that `AddLink` overwrites. Spares already present
            // count towards `want`.
            made.emplace(0u, NavLinkRecord{});
            m_impl->SpareLinks.push_back(made.extract(made.begin()));
        }
        // A link change rebuilds the tiles of its ends, each with every link that touches it.
        m_impl->ReserveRebuild(m_impl->LinkTiles.capacity(), m_impl->Links.size() + want);
    }

    NavTileCoord NavMesh::TileAt(const glm::vec3& position) const
    {
        Settle();
        if (!m_impl->Baked)
            return {};
        return m_impl->Baked->CoordOf(position);
    }

    const NavMeshStats& NavMesh::Stats() const
    {
        Settle();
        return m_impl->Stats;
    }

    const std::vector<NavTileCoord>& NavMesh::LastRebuiltTiles() const
    {
        Settle();
        return m_impl->LastRebuilt;
    }

    // Settling comes first, so merely asking can take in a finished bake and return a newer number
    // than the last call did.
    std::uint64_t NavMesh::Generation() const
    {
        Settle();
        return m_impl->Generation;
    }

    std::uint64_t NavMesh::Revision() const
    {
        Settle();
        return m_impl->Revision;
    }
}
