#pragma once

#include "engine/render/PixelBuffer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine
{
    /// PNG encoding and decoding of RGBA8 pictures. Buffers keep the GPU's bottom-to-top row order;
    /// files hold rows top to bottom, as every viewer expects, so both directions flip.
    class Png
    {
    public:
        /// Encodes `pixels` as PNG bytes, deflating `bands` runs of rows side by side (0: as many as
        /// the machine's cores and the picture's height make worth it). False with `error` set for an
        /// empty picture.
        [[nodiscard]] static bool Encode(const PixelBuffer& pixels, std::vector<uint8_t>& bytes, std::string& error,
                                         int bands = 0);
        /// Encodes and writes to `path`, replacing a file of that name. The error names the path.
        [[nodiscard]] static bool Write(const std::string& path, const PixelBuffer& pixels, std::string& error);
        /// Reads a PNG file into `pixels` (converted to RGBA8). The error names the path.
        [[nodiscard]] static bool Read(const std::string& path, PixelBuffer& pixels, std::string& error);
        /// Decodes PNG bytes; `source` names them in the error.
        [[nodiscard]] static bool Decode(const std::vector<uint8_t>& bytes, const std::string& source, PixelBuffer& pixels,
                                         std::string& error);
    };
}
