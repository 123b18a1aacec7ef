/*
 * Keeps an RGBA byte array in step with its width and height, and ignores pixel accesses outside
 * them.
 */
#include "engine/render/PixelBuffer.h"

namespace engine
{
    void PixelBuffer::Resize(int width, int height, Color32 fill)
    {
        // Negative sizes count as 0, and a zero side leaves the array empty.
        Width = width > 0 ? width : 0;
        Height = height > 0 ? height : 0;
        Rgba.resize(static_cast<size_t>(Width) * static_cast<size_t>(Height) * 4);
        for (size_t i = 0; i < Rgba.size(); i += 4)
        {
            Rgba[i] = fill.r;
            Rgba[i + 1] = fill.g;
            Rgba[i + 2] = fill.b;
            Rgba[i + 3] = fill.a;
        }
    }

    Color32 PixelBuffer::GetPixel(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= Width || y >= Height)
            return {};
        // Widened before multiplying so large pictures don't overflow int. With Width 10, pixel
        // (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)) * 4;
        return {Rgba[i], Rgba[i + 1], Rgba[i + 2], Rgba[i + 3]};
    }

    void PixelBuffer::SetPixel(int x, int y, Color32 color)
    {
        if (x < 0 || y < 0 || x >= Width || y >= Height)
            return;
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)) * 4;
        Rgba[i] = color.r;
        Rgba[i + 1] = color.g;
        Rgba[i + 2] = color.b;
        Rgba[i + 3] = color.a;
    }
}
