/*
 * Draws small scenes with the offscreen back end and checks chosen pixels, covering sky, clearing,
 * lighting, fog, blending, particles, text, UI and PNG output. A test places a camera and objects,
 * renders either into a texture or to a PNG that is read back, and compares pixels with colours
 * worked out beforehand. World points are turned into pixel positions by the same camera that drew
 * them. A picture shows the scene as it was when last rendered, so each change needs another
 * render before the pixels are read. Tests begin with REQUIRE_OFFSCREEN because they depend on
 * real drawing.
 */
#include "RenderTestSupport.h"

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PixelBuffer.h"
#include "engine/render/Png.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/SkyMaterial.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"

#include <gtest/gtest.h>

using engine::Color;
using engine::Color32;
using engine::PixelBuffer;
using engine::Vector3;
using rendertest::ChannelDistance;
using rendertest::ToColor32;

namespace
{
    class OffscreenRender : public rendertest::RenderTest
    {
    protected:
        /// Renders the scene to a PNG of `width` x `height` and reads it back.
        PixelBuffer Shot(const std::string& name, int width = 270, int height = 480)
        {
            const std::string path = TempPath(name);
            std::string error;
            // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value
            // and this method returns one. After a failed render the read is still tried and
            // reports its own error.
            EXPECT_TRUE(Renderer().RenderToPng(path, width, height, error)) << error;
            PixelBuffer pixels;
            EXPECT_TRUE(engine::Png::Read(path, pixels, error)) << error;
            return pixels;
        }

        /// A camera that clears to a solid colour and draws into a texture of its own.
        std::shared_ptr<engine::RenderTexture> SolidCamera(const Color& background, int width = 64, int height = 64)
        {
            // The tests get hold of this camera again through Camera::Main(); only its target is
            // returned.
            engine::Camera& camera = AddCamera({0, 0, -5});
            camera.SetClearFlags(engine::CameraClearFlags::SolidColor);
            camera.SetBackgroundColor(background);
            auto target = std::make_shared<engine::RenderTexture>(width, height);
            camera.SetTargetTexture(target);
            return target;
        }

        // Copies the pixels out, so a picture taken earlier stays as it was when the target is
        // drawn again.
        static PixelBuffer Read(const engine::RenderTexture& target)
        {
            PixelBuffer p;
            target.ReadPixels(p);
            return p;
        }
    };
}

TEST_F(OffscreenRender, RedBoxOnTheSkyIsRedInTheMiddleWithSkyAlongTheTop)
{
    REQUIRE_OFFSCREEN();
    auto sky = SetDaySky();
    engine::Camera& camera = AddCamera({0, 0, -4});
    AddSun();
    AddBox({0, 0, 0}, {0.9f, 0.1f, 0.1f, 1.0f});

    const PixelBuffer p = Shot("red-box.png");
    ASSERT_EQ(p.Width, 270);
    ASSERT_EQ(p.Height, 480);
    const Color32 centre = p.GetPixel(135, 240);
    EXPECT_GT(centre.r, 120);
    // Comparing with red rather than with fixed values leaves room for the light's effect on
    // brightness.
    EXPECT_LT(centre.g, centre.r / 2);
    EXPECT_LT(centre.b, centre.r / 2);
    EXPECT_EQ(centre.a, 255);

    // The top rows show the gradient the sky gives along their view rays.
    for (int x : {5, 135, 264})
    {
        // Rows count from the bottom, so 479 is the topmost of the 480.
        for (int y : {479, 470})
        {
            // Half a pixel is added so that the ray passes through the pixel's centre, where its
            // colour is taken.
            const engine::Ray ray = camera.ScreenPointToRay({x + 0.5f, y + 0.5f}, 270, 480);
            const Color32 expected = ToColor32(sky->Evaluate(ray.Direction));
            EXPECT_LE(ChannelDistance(p.GetPixel(x, y), expected), 3) << "pixel " << x << ", " << y;
        }
    }
}

TEST_F(OffscreenRender, TransparentClearLeavesAlphaZeroWhereNothingIsDrawn)
{
    REQUIRE_OFFSCREEN();
    auto target = SolidCamera(Color::Clear());
    AddBox({0, 0, 0}, {0.2f, 0.8f, 0.2f, 1.0f});
    engine::Camera::Main()->Render();
    const PixelBuffer p = Read(*target);
    EXPECT_EQ(p.GetPixel(0, 0), (Color32{0, 0, 0, 0}));
    EXPECT_EQ(p.GetPixel(63, 63), (Color32{0, 0, 0, 0}));
    // The opaque box writes full alpha over a background whose alpha is zero.
    EXPECT_EQ(p.GetPixel(32, 32).a, 255);
    EXPECT_GT(p.GetPixel(32, 32).g, p.GetPixel(32, 32).r);
}

TEST_F(OffscreenRender, BlackAndWhiteBackgroundsDifferOnlyWhereNothingIsDrawn)
{
    REQUIRE_OFFSCREEN();
    auto target = SolidCamera(Color::Black());
    AddBox({0, 0, 0}, {0.7f, 0.4f, 0.2f, 1.0f});
    engine::Camera& camera = *engine::Camera::Main();
    camera.Render();
    const PixelBuffer black = Read(*target);
    camera.SetBackgroundColor(Color::White());
    camera.Render();
    const PixelBuffer white = Read(*target);
    // Only the background changed between the two pictures, so any difference here would mean that
    // it shows through an opaque box.
    EXPECT_EQ(black.GetPixel(32, 32), white.GetPixel(32, 32));
    EXPECT_EQ(black.GetPixel(2, 2), (Color32{0, 0, 0, 255}));
    EXPECT_EQ(white.GetPixel(2, 2), (Color32{255, 255, 255, 255}));
}

TEST_F(OffscreenRender, ABoxAtPlusXShowsInTheRightHalf)
{
    REQUIRE_OFFSCREEN();
    auto target = SolidCamera(Color::Black(), 100, 100);
    // One box to the right and one above the middle, so that a picture flipped along either axis
    // is noticed.
    AddBox({1.5f, 0, 0}, {0, 1, 0, 1}, 0.5f);
    AddBox({0, 1.5f, 0}, {0, 0, 1, 1}, 0.5f);
    engine::Camera& camera = *engine::Camera::Main();
    camera.Render();
    const PixelBuffer p = Read(*target);
    const Vector3 green = camera.WorldToScreenPoint({1.5f, 0, 0}, 100, 100);
    const Vector3 blue = camera.WorldToScreenPoint({0, 1.5f, 0}, 100, 100);
    EXPECT_GT(green.x, 60.0f);
    // The middle is at 50, so this also settles that screen y grows upwards.
    EXPECT_GT(blue.y, 60.0f);
    // No light here: the ambient grey alone shades them.
    EXPECT_GT(p.GetPixel(static_cast<int>(green.x), static_cast<int>(green.y)).g, 60);
    EXPECT_GT(p.GetPixel(static_cast<int>(blue.x), static_cast<int>(blue.y)).b, 60);
    // The green box's place mirrored about the middle: a box drawn at x = 76 would be looked for
    // at 24.
    EXPECT_EQ(p.GetPixel(100 - static_cast<int>(green.x), static_cast<int>(green.y)), (Color32{0, 0, 0, 255}))
        << "nothing on the mirrored side";
}

TEST_F(OffscreenRender, UnlitMaterialsShowTheirExactColourAndLitOnesFollowTheLight)
{
    REQUIRE_OFFSCREEN();
    auto target = SolidCamera(Color::Black(), 100, 100);
    engine::MeshRenderer& unlit = AddBox({-1.2f, 0, 0}, {1, 0, 0, 1});
    unlit.GetMaterial()->SetShading(engine::MaterialShading::Unlit);
    AddBox({1.2f, 0, 0}, {1, 1, 1, 1});
    engine::GameObject* sun = m_engine->GetScene().CreateGameObject("Sun");
    sun->GetTransform().SetEulerAngles({0, 0, 0}); // shines along +z: onto the faces the camera sees
    auto* light = sun->AddComponent<engine::Light>();
    light->SetColor(Color::White());
    engine::Camera& camera = *engine::Camera::Main();
    // Reads the target as last rendered, so camera.Render() must come between a change to the
    // scene and the next call.
    auto at = [&](const Vector3& world) {
        const Vector3 s = camera.WorldToScreenPoint(world, 100, 100);
        return Read(*target).GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
    };
    camera.Render();
    // z = -0.5 is the front face of the box, the one turned to the camera.
    EXPECT_EQ(at({-1.2f, 0, -0.5f}), (Color32{255, 0, 0, 255}));
    const Color32 facing = at({1.2f, 0, -0.5f});
    EXPECT_EQ(facing.r, 255) << "ambient plus full light saturates white";

    sun->GetTransform().SetEulerAngles({0, 180, 0}); // now from behind: only ambient is left
    camera.Render();
    const Color32 away = at({1.2f, 0, -0.5f});
    EXPECT_LT(away.r, 140);
    EXPECT_GT(away.r, 40) << "ambient keeps the unlit side visible";
    // Turning the light leaves the unlit box exactly as it was.
    EXPECT_EQ(at({-1.2f, 0, -0.5f}), (Color32{255, 0, 0, 255}));
}

TEST_F(OffscreenRender, FogPullsDistantMeshesTowardsTheHorizon)
{
    REQUIRE_OFFSCREEN();
    auto sky = SetDaySky();
    sky->SetFogDensity(0.05f);
    engine::Camera& camera = AddCamera({0, 0, 0});
    auto target = std::make_shared<engine::RenderTexture>(100, 100);
    camera.SetTargetTexture(target);
    // Both boxes are black and unlit, so any brightness in their pixels comes from the fog. The
    // far one is twelve times as large and twelve times as far off, mirrored to the left, so both
    // look equally big and only distance sets them apart.
    engine::MeshRenderer& near = AddBox({1, 0, 4}, {0, 0, 0, 1});
    engine::MeshRenderer& far = AddBox({-12, 0, 48}, {0, 0, 0, 1}, 12.0f);
    near.GetMaterial()->SetShading(engine::MaterialShading::Unlit);
    far.GetMaterial()->SetShading(engine::MaterialShading::Unlit);
    camera.Render();
    const PixelBuffer p = Read(*target);
    // Aims at the front faces: 4 - 0.5 = 3.5 for the near box and 48 - 6 = 42 for the far one.
    const Vector3 n = camera.WorldToScreenPoint({1, 0, 3.5f}, 100, 100);
    const Vector3 f = camera.WorldToScreenPoint({-12, 0, 42}, 100, 100);
    const Color32 nearPixel = p.GetPixel(static_cast<int>(n.x), static_cast<int>(n.y));
    const Color32 farPixel = p.GetPixel(static_cast<int>(f.x), static_cast<int>(f.y));
    // exp(-0.05 * 3.6) keeps 84 % of black; exp(-0.05 * 42) about 12 %.
    EXPECT_NEAR(nearPixel.b, 255 * (1.0f - std::exp(-0.05f * glm::length(Vector3(1, 0, 3.5f)))), 6);
    // The far face is about 43.7 away, so fog makes up 1 - exp(-2.18), about 89 % of the colour;
    // with a horizon blue of 255 that is roughly 227.
    EXPECT_GT(farPixel.b, 200);

    // The box has not moved, so its return to pure black shows that the fog alone had brightened
    // it.
    engine::RenderSettings::SetFog(false);
    camera.Render();
    EXPECT_EQ(Read(*target).GetPixel(static_cast<int>(f.x), static_cast<int>(f.y)), (Color32{0, 0, 0, 255}));
}

TEST_F(OffscreenRender, TransparentMeshesBlendOverWhatIsBehind)
{
    REQUIRE_OFFSCREEN();
    auto target = SolidCamera(Color(0, 0, 1, 1));
    engine::MeshRenderer& glass = AddBox({0, 0, 0}, {1, 0, 0, 0.5f});
    glass.GetMaterial()->SetShading(engine::MaterialShading::Unlit);
    glass.GetMaterial()->SetTransparent(true);
    engine::Camera::Main()->Render();
    const Color32 c = Read(*target).GetPixel(32, 32);
    // Half of the glass's red and half of the blue behind it: 0.5 * 255 = 127.5 each, with room
    // for rounding either way.
    EXPECT_NEAR(c.r, 128, 2);
    EXPECT_NEAR(c.b, 127, 2);
    // The glass has an alpha of 0.5, but the picture over an opaque background stays opaque.
    EXPECT_EQ(c.a, 255);
}

TEST_F(OffscreenRender, AGlowAddsItsLightWithoutDarkeningWhatIsBehind)
{
    REQUIRE_OFFSCREEN();
    auto target = SolidCamera(Color(0, 0.6f, 0, 1));
    engine::RenderSettings::SetFog(false);
    engine::MeshRenderer& halo = AddBox({0, 0, 0}, {1, 0, 1, 0.5f});
    halo.GetMaterial()->SetShading(engine::MaterialShading::Glow);
    halo.GetMaterial()->SetTransparent(true);
    engine::Camera::Main()->Render();
    const PixelBuffer p = Read(*target);
    // A corner outside the halo, which gives the plain background to compare with.
    const Color32 behind = p.GetPixel(1, 1);
    const Color32 middle = p.GetPixel(32, 32);
    // Laid over, a magenta half would take half the green away; a glow adds its red and blue and
    // leaves the green nearly whole (a quarter of it covers).
    EXPECT_GT(middle.r, behind.r + 80);
    EXPECT_GT(middle.b, behind.b + 80);
    // The background's green is 0.6 * 255 = 153. An ordinary blend at half alpha would leave about
    // 77, well beyond the 40 allowed here.
    EXPECT_GE(middle.g + 40, behind.g);
    // It fades out towards its outline.
    int edge = 32;
    // Walks right from the centre while the next pixel is still redder than the background by more
    // than 4, and so stops on the last lit one. The limit of 63 keeps edge + 1 inside the 64 pixel
    // row.
    while (edge < 63 && p.GetPixel(edge + 1, 32).r > behind.r + 4)
        ++edge;
    EXPECT_LT(p.GetPixel(edge, 32).r, middle.r);
}

TEST_F(OffscreenRender, ParticleAndTextSourcesDrawIntoTheFrame)
{
    REQUIRE_OFFSCREEN();
    auto target = SolidCamera(Color::Black(), 128, 128);
    // The source is a callback that fills the list when a frame is drawn; the number returned is
    // what removes it again.
    const int particles = Renderer().AddParticleSource([](std::vector<engine::ParticleQuad>& out) {
        out.push_back({Vector3(-1.0f, 0.0f, 0.0f), 1.0f, Color(1, 0.5f, 0, 1)});
        out.push_back({Vector3(-1.0f, 0.0f, 0.0f), 1.0f, Color(1, 1, 1, 0)}); // invisible
    });
    Renderer().AddTextSource([](std::vector<engine::WorldText>& out) {
        out.push_back({Vector3(1.2f, 0.0f, 0.0f), "HIT", 0.8f, Color(1, 1, 1, 1)});
    });
    engine::Camera& camera = *engine::Camera::Main();
    camera.Render();
    // Two quads were handed over, but the one with zero alpha is not counted.
    EXPECT_EQ(Renderer().LastStats().Particles, 1);
    EXPECT_EQ(Renderer().LastStats().WorldTexts, 1);
    PixelBuffer p = Read(*target);
    const Vector3 s = camera.WorldToScreenPoint({-1.0f, 0, 0}, 128, 128);
    const Color32 blob = p.GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
    EXPECT_GT(blob.r, 200);
    // The quad's green of 0.5 should arrive as about 128.
    EXPECT_NEAR(blob.g, 128, 20);
    int textPixels = 0;
    // Only the right half is searched, since the particle sits in the left half and its red would
    // count as text.
    for (int y = 0; y < 128; ++y)
        for (int x = 64; x < 128; ++x)
            textPixels += p.GetPixel(x, y).r > 128 ? 1 : 0;
    EXPECT_GT(textPixels, 40) << "the word shows on the right";
    std::string error;
    ASSERT_TRUE(engine::Png::Write(TempPath("sources.png"), p, error)) << error;

    // The statistics describe the latest render, so the count falls to zero only after another
    // one.
    Renderer().RemoveSource(particles);
    camera.Render();
    EXPECT_EQ(Renderer().LastStats().Particles, 0);
}

TEST_F(OffscreenRender, TheUICanvasDrawsOnTopScaledToThePicture)
{
    REQUIRE_OFFSCREEN();
    engine::Camera& camera = AddCamera({0, 0, -4});
    camera.SetClearFlags(engine::CameraClearFlags::SolidColor);
    camera.SetBackgroundColor(Color(0.1f, 0.1f, 0.1f, 1));
    AddBox({0, 0, 0}, {0.2f, 0.6f, 0.9f, 1});

    engine::GameObject* canvasObject = m_engine->GetScene().CreateGameObject("Canvas");
    canvasObject->AddComponent<engine::RectTransform>();
    canvasObject->AddComponent<engine::Canvas>();
    engine::GameObject* panel = m_engine->GetScene().CreateGameObject("Panel", &canvasObject->GetTransform());
    // The first pair places the panel as a share of the canvas, the second gives its size in
    // canvas units, of which 1080 span the width.
    panel->AddComponent<engine::RectTransform>()->SetFixed({0.5f, 0.25f}, {600, 300});
    auto* image = panel->AddComponent<engine::Image>();
    image->SetColor(Color(1, 0.85f, 0.1f, 1));
    image->SetShape(engine::ImageShape::RoundedRectangle);
    image->SetCornerRadius(60.0f);
    engine::GameObject* label = m_engine->GetScene().CreateGameObject("Title", &canvasObject->GetTransform());
    label->AddComponent<engine::RectTransform>()->SetFixed({0.5f, 0.8f}, {1000, 200});
    auto* text = label->AddComponent<engine::Label>();
    text->SetText("Level 12");
    text->SetFontSize(150.0f);
    engine::GameObject* ring = m_engine->GetScene().CreateGameObject("Gauge", &canvasObject->GetTransform());
    ring->AddComponent<engine::RectTransform>()->SetFixed({0.5f, 0.5f}, {300, 300}, {0, -50});
    auto* gauge = ring->AddComponent<engine::Image>();
    gauge->SetShape(engine::ImageShape::Circle);
    gauge->SetType(engine::ImageType::Filled);
    gauge->SetFillMethod(engine::FillMethod::Radial360);
    gauge->SetFillAmount(0.25f);
    gauge->SetColor(Color(0.2f, 1, 0.3f, 1));
    // One frame runs before the picture is taken, so that the canvas has been laid out.
    m_engine->RunFrames(1);

    // Laid out for the 270 x 480 screen, drawn at twice the size.
    const PixelBuffer p = Shot("ui.png", 540, 960);
    // The panel's centre: half of 540 is 270 and a quarter of 960 is 240.
    const Color32 panelCentre = p.GetPixel(270, 240);
    EXPECT_GT(panelCentre.r, 240);
    EXPECT_GT(panelCentre.g, 200);
    EXPECT_LT(panelCentre.b, 40);
    // Rounded corners leave the rectangle's corner empty.
    const int halfW = 600 / 2 * 540 / 1080, halfH = 300 / 2 * 540 / 1080;
    // At half a pixel per unit the panel covers 300 x 150 pixels, so its halves are 150 and 75 and
    // the pixel read is (121, 166). That is just inside the bare rectangle but outside a corner
    // rounded by 30 pixels.
    EXPECT_LT(p.GetPixel(270 - halfW + 1, 240 - halfH + 1).r, 60);
    // The radial fill covers the top-right quarter of the circle only.
    const int cx = 270, cy = 480 - 25;
    // The gauge sits 50 units, or 25 pixels, below the middle and has a radius of 75 pixels. The
    // points read are about 42 pixels from its centre, well inside the circle.
    EXPECT_GT(p.GetPixel(cx + 30, cy + 30).g, 200);
    EXPECT_LT(p.GetPixel(cx - 30, cy + 30).g, 120);
    EXPECT_LT(p.GetPixel(cx + 30, cy - 30).g, 120);
    int white = 0;
    // The title's box in pixels: centred on 0.8 * 960 = 768 and 100 high, and 500 wide around x =
    // 270.
    for (int y = 768 - 50; y < 768 + 50; ++y)
        for (int x = 20; x < 520; ++x)
            white += p.GetPixel(x, y).r > 200 && p.GetPixel(x, y).b > 200 ? 1 : 0;
    EXPECT_GT(white, 800) << "the title text draws";
    // The panel, the title and the gauge make at least three.
    EXPECT_GT(Renderer().LastStats().UIElements, 2);
}

namespace
{
    struct PictureSize
    {
        int Width;
        int Height;
    };
    class OffscreenPictureSize : public rendertest::RenderTest, public ::testing::WithParamInterface<PictureSize>
    {
    };
}

TEST_P(OffscreenPictureSize, RenderToPngWritesThePictureAtTheAskedSize)
{
    REQUIRE_OFFSCREEN();
    SetDaySky();
    AddSun();
    AddCamera({0, 0, -4});
    AddBox({0, 0, 0}, {1, 0, 0, 1});
    const std::string path = TempPath("size.png");
    std::string error;
    ASSERT_TRUE(Renderer().RenderToPng(path, GetParam().Width, GetParam().Height, error)) << error;
    PixelBuffer p;
    ASSERT_TRUE(engine::Png::Read(path, p, error)) << error;
    EXPECT_EQ(p.Width, GetParam().Width);
    EXPECT_EQ(p.Height, GetParam().Height);
    // Integer division finds the middle for odd sizes too: 33 x 17 gives pixel (16, 8).
    EXPECT_GT(p.GetPixel(p.Width / 2, p.Height / 2).r, 100);
}

INSTANTIATE_TEST_SUITE_P(Sizes, OffscreenPictureSize,
                         ::testing::Values(PictureSize{256, 256}, PictureSize{540, 960}, PictureSize{33, 17}));

TEST_F(OffscreenRender, RenderToPngRejectsABadSizeOrPathByName)
{
    REQUIRE_OFFSCREEN();
    AddCamera({0, 0, -4});
    std::string error;
    // A width of zero is refused, and the message still has to name the file that was asked for.
    EXPECT_FALSE(Renderer().RenderToPng(TempPath("zero.png"), 0, 10, error));
    EXPECT_NE(error.find("zero.png"), std::string::npos) << error;
    // The folder does not exist, and the call has to fail rather than pass over it.
    const std::string missing = TempPath("no-such-folder/out.png");
    EXPECT_FALSE(Renderer().RenderToPng(missing, 16, 16, error));
    EXPECT_NE(error.find(missing), std::string::npos) << error;
}

// GL started on its own thread while the scene plays must draw exactly what a start made at once
// draws: the context handed over, the warm-up leaving no state behind, the prepared first picture
// holding nothing of its own.
TEST_F(OffscreenRender, AStartInTheBackgroundDrawsWhatAStartAtOnceDraws)
{
    REQUIRE_OFFSCREEN();
    SetDaySky();
    AddSun();
    AddCamera({0, 1, -5}, {10, 0, 0});
    AddBox({0, 0, 0}, {1, 0, 0, 1});
    AddBox({1, 0, 1}, {0, 0, 1, 0.5f});
    engine::RenderSystem& renderer = Renderer();
    std::string error;
    engine::RenderTexture atOnce(90, 160);
    // The reference picture, drawn with the back end as the fixture started it.
    ASSERT_TRUE(renderer.RenderScene(atOnce, error)) << error;
    const PixelBuffer expected = Read(atOnce);

    // The expected pixels are already copied out, so nothing from the earlier start is needed once
    // the null back end takes over.
    renderer.StartNull();
    auto first = std::make_shared<engine::RenderTexture>(90, 160);
    // The same texture is given to the background start and drawn into below, so anything left in
    // it by the preparation would show in the comparison.
    renderer.StartOffscreenInBackground(first);
    // Frames go on while the other thread may still be starting GL.
    m_engine->RunFrames(3);
    // Once this returns true the offscreen back end is in use, however far the background start
    // had come.
    ASSERT_TRUE(renderer.StartOffscreen(error)) << error;
    EXPECT_EQ(renderer.Backend(), engine::RenderBackend::Offscreen);
    ASSERT_TRUE(renderer.RenderScene(*first, error)) << error;
    const PixelBuffer drawn = Read(*first);
    ASSERT_EQ(drawn.Rgba.size(), expected.Rgba.size());
    // Byte for byte, with no tolerance; the sizes are compared first so that a mismatch there is
    // reported by itself.
    EXPECT_EQ(drawn.Rgba, expected.Rgba);
}
