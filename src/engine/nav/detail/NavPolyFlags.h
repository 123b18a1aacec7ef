#pragma once

namespace engine::detail
{
    /// Polygon flags of our tiles. Links carry their own flag so that the crowd can plan its legs
    /// over the ground only and leave every link crossing to `NavCrowd`.
    enum NavPolyFlags : unsigned short
    {
        c_GroundFlag = 0x01,
        c_LinkFlag = 0x02,
    };

    /// Area ids written into the tiles (Detour areas, 0 to 63).
    enum NavAreas : unsigned char
    {
        c_GroundArea = 0,
        c_LinkArea = 1,
    };
}
