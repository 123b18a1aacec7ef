#include "RenderTestSupport.h"

#include "engine/render/PixelBuffer.h"
#include "engine/render/Png.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <filesystem>
#include <fstream>

using engine::Color32;
using engine::PixelBuffer;
using engine::Png;

namespace
{
    /// A picture whose every pixel differs from its neighbours, so a flip or a shift shows.
    PixelBuffer Gradient(int width, int height)
    {
        PixelBuffer p;
        p.Resize(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                p.SetPixel(x, y, {static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 11), static_cast<uint8_t>(x + y),
                                  static_cast<uint8_t>(255 - y)});
        return p;
    }

    struct PngSize
    {
        int Width;
        int Height;
    };

    class PngRoundTrip : public ::testing::TestWithParam<PngSize>
    {
    };
}

TEST_P(PngRoundTrip, KeepsSizeAndEveryPixel)
{
    const PngSize size = GetParam();
    const PixelBuffer original = Gradient(size.Width, size.Height);
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(Png::Encode(original, bytes, error)) << error;
    PixelBuffer decoded;
    ASSERT_TRUE(Png::Decode(bytes, "memory", decoded, error)) << error;
    EXPECT_EQ(decoded.Width, size.Width);
    EXPECT_EQ(decoded.Height, size.Height);
    EXPECT_EQ(decoded.Rgba, original.Rgba);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PngRoundTrip,
                         ::testing::Values(PngSize{1, 1}, PngSize{7, 3}, PngSize{256, 256}, PngSize{54, 96}));

TEST(Png, FileRowsRunTopToBottomWhileBuffersRunBottomToTop)
{
    PixelBuffer p;
    p.Resize(2, 2, {0, 0, 255, 255});
    p.SetPixel(0, 1, {255, 0, 0, 255}); // top left: row 1 counts from the bottom
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(Png::Encode(p, bytes, error)) << error;
    // A plain decoder hands rows over in file order: the first pixel is the picture's top left.
    int w = 0, h = 0, n = 0;
    unsigned char* raw = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 4);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw[0], 255);
    EXPECT_EQ(raw[2], 0);
    EXPECT_EQ(raw[2 * 4 * 1 + 0], 0); // bottom left
    EXPECT_EQ(raw[2 * 4 * 1 + 2], 255);
    stbi_image_free(raw);
}

TEST(Png, WriteAndReadThroughAFile)
{
    const auto path = std::filesystem::temp_directory_path() / "spellsling-png-test.png";
    const PixelBuffer original = Gradient(33, 17);
    std::string error;
    ASSERT_TRUE(Png::Write(path.string(), original, error)) << error;
    PixelBuffer read;
    ASSERT_TRUE(Png::Read(path.string(), read, error)) << error;
    EXPECT_EQ(read.Width, 33);
    EXPECT_EQ(read.Height, 17);
    EXPECT_EQ(read.Rgba, original.Rgba);
    std::filesystem::remove(path);
}

TEST(Png, ErrorsNameTheFile)
{
    const auto dir = std::filesystem::temp_directory_path() / "spellsling-png-errors";
    std::filesystem::create_directories(dir);
    const std::string notPng = (dir / "not-a-picture.png").string();
    std::ofstream(notPng) << "hello";
    PixelBuffer p;
    std::string error;
    EXPECT_FALSE(Png::Read(notPng, p, error));
    EXPECT_NE(error.find(notPng), std::string::npos) << error;

    const std::string unwritable = (dir / "missing-folder" / "out.png").string();
    EXPECT_FALSE(Png::Write(unwritable, Gradient(2, 2), error));
    EXPECT_NE(error.find(unwritable), std::string::npos) << error;

    EXPECT_FALSE(Png::Write((dir / "empty.png").string(), PixelBuffer{}, error));
    EXPECT_NE(error.find("empty.png"), std::string::npos) << error;
}
