/*
 * Checks the transparent screenshot code at two levels. `AlphaRecovery` feeds `RecoverAlpha`
 * single hand-made pixels, as drawn over black and over white, and compares the recovered colour
 * and alpha. `CaptureTest` renders a red box, lets the capture functions write a PNG and reads
 * that file back, so rendering, alpha and encoding are tested together. The last test covers
 * refused captures, which must return false, log an error and leave the camera without a target
 * texture.
 */
#include "tools/CaptureScreenshot.h"

#include "RenderTestSupport.h"

#include "engine/log/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PixelBuffer.h"
#include "engine/render/Png.h"
#include "engine/render/RenderTexture.h"

#include <filesystem>

using engine::Color32;
using engine::PixelBuffer;

namespace
{
    struct AlphaCase
    {
        // Becomes the suffix of the test's name, so it must be unique and hold only letters and
        // digits.
        const char* Name;
        Color32 OverBlack;
        Color32 OverWhite;
        Color32 Expected;
    };

    class AlphaRecovery : public ::testing::TestWithParam<AlphaCase>
    {
    };
}

TEST_P(AlphaRecovery, RecoversCoverageFromTheRedDifferenceAndColourFromTheBlackRender)
{
    const AlphaCase& c = GetParam();
    PixelBuffer black, white, result;
    // The size is not square and the pixel is the last one, so swapped coordinates or dimensions
    // would show. `result` starts unsized: `RecoverAlpha` has to give it its size.
    black.Resize(3, 2);
    white.Resize(3, 2);
    black.SetPixel(2, 1, c.OverBlack);
    white.SetPixel(2, 1, c.OverWhite);
    CaptureScreenshot::RecoverAlpha(black, white, result);
    ASSERT_EQ(result.Width, 3);
    ASSERT_EQ(result.Height, 2);
    EXPECT_EQ(result.GetPixel(2, 1), c.Expected);
}

// Alpha is 255 less the red difference, and colour is the black render divided by that coverage.
// For the half-covered edge, 255 - (255 - 128) = 128 and 128 * 255 / 128 = 255. For the grey, 255
// - (223 - 32) = 64 and 32 * 255 / 64 = 127.5, rounded to 128. At alpha 0 the expected colour is
// zero too, whatever green and blue held.
INSTANTIATE_TEST_SUITE_P(
    Pixels, AlphaRecovery,
    ::testing::Values(
        AlphaCase{"BackgroundIsTransparent", {0, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 0}},
        AlphaCase{"SameInBothIsOpaqueInItsOwnColour", {200, 100, 50, 255}, {200, 100, 50, 255}, {200, 100, 50, 255}},
        // Half-covered red: k = 128/255 over black, plus 1 - k over white.
        AlphaCase{"HalfCoveredEdgeKeepsItsTrueColour", {128, 0, 0, 255}, {255, 127, 127, 255}, {255, 0, 0, 128}},
        AlphaCase{"QuarterCoveredGrey", {32, 32, 32, 255}, {223, 223, 223, 255}, {128, 128, 128, 64}},
        // Only the red channels decide the coverage.
        AlphaCase{"GreenAndBlueDoNotDecideCoverage", {0, 10, 10, 255}, {255, 10, 10, 255}, {0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<AlphaCase>& info) { return std::string(info.param.Name); });

namespace
{
    /// A red unlit box in the middle of a camera's view, nothing around it.
    class CaptureTest : public rendertest::RenderTest
    {
    protected:
        engine::Camera& Scene()
        {
            engine::MeshRenderer& box = AddBox({0, 0, 0}, {0.9f, 0.2f, 0.1f, 1.0f}, 1.0f);
            // Unlit, so the picture shows the material's own colour and the tests can compare it
            // with fixed numbers.
            box.SetMaterial(std::make_shared<engine::Material>(engine::Color(0.9f, 0.2f, 0.1f, 1.0f),
                                                               engine::MaterialShading::Unlit));
            engine::Camera& camera = AddCamera({0, 0, -4});
            // A half angle of 15 degrees at distance 4 reaches about 1.07 units from the axis,
            // which keeps the picture's corners clear of the box, as the tests need.
            camera.SetFieldOfView(30.0f);
            return camera;
        }

        // A failed read is reported but does not stop the test, so callers assert the picture's
        // size before they look at pixels.
        PixelBuffer Read(const std::string& path)
        {
            PixelBuffer pixels;
            std::string error;
            EXPECT_TRUE(engine::Png::Read(path, pixels, error)) << error;
            return pixels;
        }
    };
}

TEST_F(CaptureTest, TwoBackgroundCaptureLeavesTheModelOpaqueAndTheBackgroundClear)
{
    REQUIRE_OFFSCREEN();
    engine::Camera& camera = Scene();
    // A texture of the test's own is made active first, so that putting the previous one back can
    // be told apart from merely resetting it to null.
    auto previous = std::make_shared<engine::RenderTexture>(8, 8);
    engine::RenderTexture::SetActive(previous);
    const std::string path = TempPath("two.png");
    ASSERT_TRUE(CaptureScreenshot::CaptureTransparentScreenshot(camera, 64, 48, path));
    const PixelBuffer picture = Read(path);
    ASSERT_EQ(picture.Width, 64);
    ASSERT_EQ(picture.Height, 48);
    EXPECT_EQ(picture.GetPixel(0, 0), (Color32{0, 0, 0, 0}));
    EXPECT_EQ(picture.GetPixel(63, 47), (Color32{0, 0, 0, 0}));
    const Color32 centre = picture.GetPixel(32, 24);
    EXPECT_EQ(centre.a, 255);
    // The material's 0.9, 0.2 and 0.1 times 255 are 229.5, 51 and 25.5, hence 230, 51 and 26; the
    // 2 allows for rounding on the way.
    EXPECT_LE(rendertest::ChannelDistance(centre, {230, 51, 26, 255}), 2);

    // The camera and the renderer are as they were.
    EXPECT_EQ(camera.GetTargetTexture(), nullptr);
    EXPECT_EQ(camera.GetClearFlags(), engine::CameraClearFlags::Skybox);
    EXPECT_EQ(engine::RenderTexture::GetActive(), previous);
    // The active texture is static state, so it is cleared here rather than left for the next
    // test.
    engine::RenderTexture::SetActive(nullptr);
}

TEST_F(CaptureTest, SimpleCaptureKeepsTheRendersOwnAlpha)
{
    REQUIRE_OFFSCREEN();
    engine::Camera& camera = Scene();
    const std::string path = TempPath("simple.png");
    ASSERT_TRUE(CaptureScreenshot::SimpleCaptureTransparentScreenshot(camera, 32, 32, path));
    const PixelBuffer picture = Read(path);
    ASSERT_EQ(picture.Width, 32);
    // Only alpha is compared: unlike the capture over two backgrounds, this one is not held to any
    // colour where the picture is clear.
    EXPECT_EQ(picture.GetPixel(0, 0).a, 0);
    EXPECT_EQ(picture.GetPixel(16, 16).a, 255);
    EXPECT_LE(rendertest::ChannelDistance(picture.GetPixel(16, 16), {230, 51, 26, 255}), 2);
}

TEST_F(CaptureTest, UnwritablePathOrBadSizeIsALoggedFailure)
{
    engine::Camera& camera = Scene();
    engine::LogCapture log;
    // The size is valid, so the path alone causes this failure: Linux's /proc does not let a
    // program create files there.
    EXPECT_FALSE(CaptureScreenshot::CaptureTransparentScreenshot(camera, 16, 16, "/proc/no-such/x.png"));
    EXPECT_TRUE(log.Contains("/proc/no-such/x.png", engine::LogLevel::Error));
    // Here the path is a usable one and the zero width is at fault; the later check that no file
    // exists shows the size is refused without leaving an empty picture behind.
    EXPECT_FALSE(CaptureScreenshot::SimpleCaptureTransparentScreenshot(camera, 0, 16, TempPath("zero.png")));
    EXPECT_TRUE(log.Contains("zero.png: picture size 0 x 16 is out of range", engine::LogLevel::Error));
    EXPECT_FALSE(std::filesystem::exists(TempPath("zero.png")));
    EXPECT_EQ(camera.GetTargetTexture(), nullptr);
}
