#pragma once

#include "engine/nav/NavTileCoord.h"

#include <DetourAlloc.h>
#include <Recast.h>

#include <memory>

namespace engine::detail
{
    struct RecastPolyMeshDeleter
    {
        void operator()(rcPolyMesh* mesh) const { rcFreePolyMesh(mesh); }
    };

    struct RecastDetailMeshDeleter
    {
        void operator()(rcPolyMeshDetail* mesh) const { rcFreePolyMeshDetail(mesh); }
    };

    struct DetourDataDeleter
    {
        void operator()(unsigned char* data) const { dtFree(data); }
    };

    /// What a tile keeps after voxelisation: its polygons and height detail, from which its Detour
    /// blob is made again whenever the links touching it change.
    struct NavTileCache
    {
        NavTileCoord Coord;
        /// Null when the tile holds no walkable ground.
        std::unique_ptr<rcPolyMesh, RecastPolyMeshDeleter> PolyMesh;
        std::unique_ptr<rcPolyMeshDetail, RecastDetailMeshDeleter> DetailMesh;
        /// The blob the Detour mesh reads. We own it (the mesh does not), so that a rebuild can put
        /// the old blob back if the new one is refused.
        std::unique_ptr<unsigned char, DetourDataDeleter> Data;
        int DataSize = 0;

        bool HasPolygons() const { return PolyMesh != nullptr && PolyMesh->npolys > 0; }
    };
}
