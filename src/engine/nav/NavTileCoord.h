#pragma once

namespace engine
{
    /// Position of a tile on the navigation mesh's x–z grid, counted from the baked bounds' minimum.
    struct NavTileCoord
    {
        /// Column along x.
        int X = 0;
        /// Row along z.
        int Z = 0;

        friend bool operator==(NavTileCoord, NavTileCoord) = default;
    };
}
