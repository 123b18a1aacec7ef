#include "RenderTestSupport.h"

#include "engine/render/PixelBuffer.h"
#include "engine/render/Png.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <zlib.h>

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

    uint32_t BigEndian(const uint8_t* p)
    {
        return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
    }

    /// Walks the chunks (checking each one's checksum) and inflates the joined picture data with
    /// zlib, which also checks the stream's own checksum. Returns zlib's status; `raw` gets the
    /// filtered rows.
    int InflatePictureData(const std::vector<uint8_t>& png, std::vector<uint8_t>& raw, std::string& fault)
    {
        std::vector<uint8_t> data;
        for (size_t at = 8; at + 12 <= png.size();)
        {
            const uint32_t length = BigEndian(&png[at]);
            if (at + 12 + length > png.size())
            {
                fault = "a chunk runs past the end";
                return Z_DATA_ERROR;
            }
            const uint8_t* type = &png[at + 4];
            const auto crc = static_cast<uint32_t>(crc32(0L, type, 4 + length));
            if (crc != BigEndian(&png[at + 8 + length]))
            {
                fault = "bad checksum on chunk " + std::string(reinterpret_cast<const char*>(type), 4);
                return Z_DATA_ERROR;
            }
            if (std::equal(type, type + 4, "IDAT"))
                data.insert(data.end(), type + 4, type + 4 + length);
            at += 12 + length;
        }
        uLongf size = static_cast<uLongf>(raw.size());
        const int status = uncompress(raw.data(), &size, data.data(), static_cast<uLong>(data.size()));
        raw.resize(size);
        return status;
    }

    /// Encodes `original` in `bands` bands (0: the encoder's choice) and checks that the file holds
    /// one valid zlib stream of every filtered row, and that it decodes to exactly the picture.
    void ExpectExactRoundTrip(const PixelBuffer& original, int bands)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(Png::Encode(original, bytes, error, bands)) << error;
        const size_t filtered = (static_cast<size_t>(original.Width) * 4 + 1) * static_cast<size_t>(original.Height);
        std::vector<uint8_t> raw(filtered + 1);
        std::string fault;
        ASSERT_EQ(InflatePictureData(bytes, raw, fault), Z_OK) << fault;
        EXPECT_EQ(raw.size(), filtered);
        PixelBuffer decoded;
        ASSERT_TRUE(Png::Decode(bytes, "memory", decoded, error)) << error;
        EXPECT_EQ(decoded.Width, original.Width);
        EXPECT_EQ(decoded.Height, original.Height);
        EXPECT_EQ(decoded.Rgba, original.Rgba);
    }

    struct BandCase
    {
        int Width;
        int Height;
        int Bands;
    };

    class PngBands : public ::testing::TestWithParam<BandCase>
    {
    };
}

// Rows deflated in separate bands must still make one valid zlib stream (the checksums joined
// right) that decodes to exactly the picture, whatever the size and however the rows are cut.
TEST_P(PngBands, JoinIntoOneStreamThatDecodesToEveryPixel)
{
    const BandCase c = GetParam();
    ExpectExactRoundTrip(Gradient(c.Width, c.Height), c.Bands);
}

INSTANTIATE_TEST_SUITE_P(Cuts, PngBands,
                         ::testing::Values(BandCase{1, 1, 1}, BandCase{1, 1, 4}, BandCase{3, 2, 2}, BandCase{5, 7, 3},
                                           BandCase{7, 3, 8}, BandCase{1, 1000, 7}, BandCase{1081, 19, 4},
                                           BandCase{257, 333, 8}, BandCase{540, 960, 0}, BandCase{1079, 1921, 0}));

// A picture that compresses to almost nothing (one colour) and one that hardly compresses (noise)
// both come back whole when cut into bands.
TEST(Png, BandsKeepFlatAndNoisyPictures)
{
    PixelBuffer flat;
    flat.Resize(300, 200, {10, 200, 30, 255});
    PixelBuffer noise;
    noise.Resize(300, 200);
    uint32_t state = 12345;
    for (uint8_t& b : noise.Rgba)
    {
        state = state * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(state >> 24);
    }
    ExpectExactRoundTrip(flat, 5);
    ExpectExactRoundTrip(noise, 5);
}

TEST_P(PngRoundTrip, KeepsSizeAndEveryPixel)
{
    const PngSize size = GetParam();
    ExpectExactRoundTrip(Gradient(size.Width, size.Height), 0);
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
