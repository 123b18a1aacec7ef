#include "engine/render/Png.h"

#include <stb_image.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace engine
{
    namespace
    {
        void AppendBigEndian(std::vector<uint8_t>& out, uint32_t value)
        {
            out.push_back(static_cast<uint8_t>(value >> 24));
            out.push_back(static_cast<uint8_t>(value >> 16));
            out.push_back(static_cast<uint8_t>(value >> 8));
            out.push_back(static_cast<uint8_t>(value));
        }

        /// Ends the chunk whose type starts at `typeStart` and whose data runs to the end of `out`:
        /// the length goes in front of the type, the checksum (of type and data) after the data.
        void CloseChunk(std::vector<uint8_t>& out, size_t typeStart)
        {
            const size_t dataLength = out.size() - typeStart - 4;
            const uint32_t crc = static_cast<uint32_t>(
                crc32(0L, out.data() + typeStart, static_cast<uInt>(out.size() - typeStart)));
            AppendBigEndian(out, crc);
            const uint32_t length = static_cast<uint32_t>(dataLength);
            const uint8_t lengthBytes[4] = {static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
                                            static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
            std::memcpy(out.data() + typeStart - 4, lengthBytes, 4);
        }

        size_t OpenChunk(std::vector<uint8_t>& out, const char (&type)[5])
        {
            AppendBigEndian(out, 0);   // the length, written when the chunk is closed
            const size_t typeStart = out.size();
            out.insert(out.end(), type, type + 4);
            return typeStart;
        }

        uint8_t Paeth(int left, int up, int upLeft)
        {
            const int p = left + up - upLeft;
            const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
            return static_cast<uint8_t>(pa <= pb && pa <= pc ? left : (pb <= pc ? up : upLeft));
        }
    }

    // Every row is filtered by its Paeth predictor and the stream is deflated at zlib's fastest
    // level with run-length matching: rendered pictures (flat colours, gradients) come out small,
    // and encoding a 1080 x 1920 frame takes a few tens of milliseconds instead of hundreds.
    bool Png::Encode(const PixelBuffer& pixels, std::vector<uint8_t>& bytes, std::string& error)
    {
        bytes.clear();
        if (pixels.Width <= 0 || pixels.Height <= 0 ||
            pixels.Rgba.size() != static_cast<size_t>(pixels.Width) * static_cast<size_t>(pixels.Height) * 4)
        {
            error = "cannot encode an empty or malformed picture (" + std::to_string(pixels.Width) + " x " +
                    std::to_string(pixels.Height) + ")";
            return false;
        }
        const size_t stride = static_cast<size_t>(pixels.Width) * 4;
        const auto height = static_cast<size_t>(pixels.Height);

        static const uint8_t c_Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        bytes.insert(bytes.end(), c_Signature, c_Signature + 8);
        size_t chunk = OpenChunk(bytes, "IHDR");
        AppendBigEndian(bytes, static_cast<uint32_t>(pixels.Width));
        AppendBigEndian(bytes, static_cast<uint32_t>(pixels.Height));
        const uint8_t header[5] = {8, 6, 0, 0, 0};   // 8 bits, RGBA, deflate, adaptive filters, no interlace
        bytes.insert(bytes.end(), header, header + 5);
        CloseChunk(bytes, chunk);

        z_stream stream{};
        if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK)
        {
            error = "PNG encoding failed (the compressor did not start)";
            return false;
        }
        chunk = OpenChunk(bytes, "IDAT");
        const size_t dataStart = bytes.size();
        bytes.resize(dataStart + deflateBound(&stream, static_cast<uLong>((stride + 1) * height)));
        stream.next_out = bytes.data() + dataStart;
        stream.avail_out = static_cast<uInt>(bytes.size() - dataStart);

        // The buffer holds rows bottom to top; the file wants the top row first.
        std::vector<uint8_t> filtered(stride + 1);
        bool ok = true;
        for (size_t y = 0; y < height && ok; ++y)
        {
            const uint8_t* row = pixels.Rgba.data() + (height - 1 - y) * stride;
            const uint8_t* above = y > 0 ? row + stride : nullptr;
            filtered[0] = 4;   // Paeth
            for (size_t i = 0; i < stride; ++i)
            {
                const int left = i >= 4 ? row[i - 4] : 0;
                const int up = above ? above[i] : 0;
                const int upLeft = above && i >= 4 ? above[i - 4] : 0;
                filtered[i + 1] = static_cast<uint8_t>(row[i] - Paeth(left, up, upLeft));
            }
            stream.next_in = filtered.data();
            stream.avail_in = static_cast<uInt>(filtered.size());
            ok = deflate(&stream, y + 1 == height ? Z_FINISH : Z_NO_FLUSH) != Z_STREAM_ERROR && stream.avail_in == 0;
        }
        ok = ok && stream.avail_out > 0;
        const size_t written = stream.total_out;
        deflateEnd(&stream);
        if (!ok)
        {
            bytes.clear();
            error = "PNG encoding failed";
            return false;
        }
        bytes.resize(dataStart + written);
        CloseChunk(bytes, chunk);
        chunk = OpenChunk(bytes, "IEND");
        CloseChunk(bytes, chunk);
        return true;
    }

    bool Png::Write(const std::string& path, const PixelBuffer& pixels, std::string& error)
    {
        std::vector<uint8_t> bytes;
        if (!Encode(pixels, bytes, error))
        {
            error = path + ": " + error;
            return false;
        }
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (!file)
        {
            error = path + ": cannot open for writing";
            return false;
        }
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!file)
        {
            error = path + ": write failed";
            return false;
        }
        return true;
    }

    bool Png::Read(const std::string& path, PixelBuffer& pixels, std::string& error)
    {
        std::ifstream file(path, std::ios::binary);
        if (!file)
        {
            error = path + ": cannot open for reading";
            return false;
        }
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        return Decode(bytes, path, pixels, error);
    }

    bool Png::Decode(const std::vector<uint8_t>& bytes, const std::string& source, PixelBuffer& pixels, std::string& error)
    {
        int width = 0, height = 0, channels = 0;
        stbi_uc* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4);
        if (!data)
        {
            error = source + ": not a readable PNG (" + std::string(stbi_failure_reason()) + ")";
            return false;
        }
        pixels.Resize(width, height);
        const size_t stride = static_cast<size_t>(width) * 4;
        for (int y = 0; y < height; ++y)
            std::memcpy(pixels.Rgba.data() + static_cast<size_t>(height - 1 - y) * stride, data + static_cast<size_t>(y) * stride, stride);
        stbi_image_free(data);
        return true;
    }
}
