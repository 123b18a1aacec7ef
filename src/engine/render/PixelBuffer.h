#pragma once

#include "engine/render/Color32.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine
{
    /// An RGBA8 picture in memory. Rows run bottom to top, as the GPU reads them back (row 0 is the
    /// bottom of the picture); the PNG writer flips them.
    struct PixelBuffer
    {
        int Width = 0;
        int Height = 0;
        /// Width x Height x 4 bytes, red first.
        std::vector<uint8_t> Rgba;

        /// Sets the size and fills every pixel with `fill`.
        void Resize(int width, int height, Color32 fill = {});
        /// The pixel at column `x`, row `y` counted from the bottom.
        Color32 GetPixel(int x, int y) const;
        void SetPixel(int x, int y, Color32 color);
    };
}
