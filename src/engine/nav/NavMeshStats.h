#pragma once

namespace engine
{
    /// Counters of the work a `NavMesh` has done since it was created; they tell a full bake
    /// (voxelisation) apart from a tile rebuild out of cached polygons.
    struct NavMeshStats
    {
        /// Tiles run through Recast from triangles to polygons.
        int TilesVoxelised = 0;
        /// Detour tile blobs made from cached polygons (every voxelised tile makes one too).
        int TileBuilds = 0;
        /// Tiles of the current mesh that hold polygons.
        int Tiles = 0;
        /// Ground polygons of the current mesh.
        int Polygons = 0;
    };
}
