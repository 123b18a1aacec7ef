#include "engine/render/Png.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace engine
{
    namespace
    {
        void AppendBytes(void* context, void* data, int size)
        {
            auto* out = static_cast<std::vector<uint8_t>*>(context);
            const auto* bytes = static_cast<const uint8_t*>(data);
            out->insert(out->end(), bytes, bytes + size);
        }
    }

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
        // A negative stride hands stb the rows from the last one up: top of the picture first.
        const int stride = pixels.Width * 4;
        const uint8_t* lastRow = pixels.Rgba.data() + static_cast<size_t>(pixels.Height - 1) * static_cast<size_t>(stride);
        if (stbi_write_png_to_func(AppendBytes, &bytes, pixels.Width, pixels.Height, 4, lastRow, -stride) == 0)
        {
            error = "PNG encoding failed";
            return false;
        }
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
