#pragma once

#include <glm/vec3.hpp>

namespace engine
{
    /// How a `NavMesh` voxelises the ground and for which agent. The defaults fit the game's
    /// humanoids: radius 0.3 m, height 1.8 m, steps up to 0.4 m, slopes up to 45°.
    struct NavMeshBuildSettings
    {
        /// Horizontal voxel size. [Units: m] [Default: 0.2]
        float CellSize = 0.2f;
        /// Vertical voxel size. [Units: m] [Default: 0.1]
        float CellHeight = 0.1f;
        /// Radius of the agent the mesh is eroded for. [Units: m] [Default: 0.3]
        float AgentRadius = 0.3f;
        /// Clearance the agent needs above the ground. [Units: m] [Default: 1.8]
        float AgentHeight = 1.8f;
        /// Highest step the agent walks up or down. [Units: m] [Default: 0.4]
        float AgentMaxClimb = 0.4f;
        /// Steepest walkable slope. [Units: degrees] [Limit: 0 to 89] [Default: 45]
        float AgentMaxSlope = 45.0f;
        /// Side of a square tile on the x–z grid, rounded to whole cells. A link rebuilds only the
        /// tiles its ends lie in, and its ends must lie in the same or neighbouring tiles.
        /// [Units: m] [Default: 32]
        float TileSize = 32.0f;
        /// Islands smaller than this side, squared, are dropped. [Units: cells] [Default: 8]
        int RegionMinSize = 8;
        /// Regions smaller than this side, squared, merge into a neighbour. [Units: cells] [Default: 20]
        int RegionMergeSize = 20;
        /// Longest polygon edge along the mesh border. [Units: m] [Default: 12]
        float EdgeMaxLength = 12.0f;
        /// How far a simplified border may stray from the voxel outline. [Units: cells] [Default: 1.3]
        float EdgeMaxError = 1.3f;
        /// Spacing of the height samples of the detail mesh. [Units: m] [Default: 1.2]
        float DetailSampleDistance = 1.2f;
        /// How far the detail mesh may stray from the ground's height. [Units: m] [Default: 0.1]
        float DetailSampleMaxError = 0.1f;
        /// How far a link end may lie beside the mesh and still be snapped onto it. [Units: m] [Default: 1]
        float LinkSnapDistance = 1.0f;
        /// Threads that voxelise the tiles of a bake, the caller's among them; the mesh is the same
        /// for any number. [Limit: 1 or more] [Default: 4]
        int BakeThreads = 4;
        /// Box around a path query's start and goal searched for the mesh. [Units: m] [Default: (1, 2, 1)]
        glm::vec3 QueryHalfExtents{1.0f, 2.0f, 1.0f};
    };
}
