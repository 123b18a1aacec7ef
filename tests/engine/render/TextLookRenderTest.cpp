#include "RenderTestSupport.h"

#include "engine/fx/TextLabel.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraClearFlags.h"
#include "engine/render/PixelBuffer.h"
#include "engine/render/Png.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::Color;
using engine::PixelBuffer;

namespace
{
    /// Relative luminance of an sRGB pixel, as contrast ratios are defined on it.
    double Luminance(engine::Color32 c)
    {
        auto channel = [](uint8_t v) {
            const double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
    }

    double Contrast(engine::Color32 a, engine::Color32 b)
    {
        const double la = Luminance(a), lb = Luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    }

    /// Pixels of the rows `y0` to `y1` that differ from the sky (the top left corner), and how many
    /// of them stand at least 3:1 from it.
    struct Legibility
    {
        int Changed = 0;
        int Legible = 0;
    };
    Legibility Measure(const PixelBuffer& p, int y0, int y1)
    {
        const engine::Color32 sky = p.GetPixel(5, 5);
        Legibility l;
        for (int y = y0; y < y1; ++y)
        {
            for (int x = 20; x < 520; ++x)
            {
                const engine::Color32 c = p.GetPixel(x, y);
                if (rendertest::ChannelDistance(c, sky) <= 12)
                    continue;
                ++l.Changed;
                l.Legible += Contrast(c, sky) >= 3.0 ? 1 : 0;
            }
        }
        return l;
    }

    /// A camera clearing to one sky colour and a canvas with one label across the middle.
    class TextLookRender : public rendertest::RenderTest
    {
    protected:
        engine::Label& Scene(const Color& sky)
        {
            engine::Camera& camera = AddCamera({0, 0, -4});
            camera.SetClearFlags(engine::CameraClearFlags::SolidColor);
            camera.SetBackgroundColor(sky);
            engine::GameObject* canvas = m_engine->GetScene().CreateGameObject("Canvas");
            canvas->AddComponent<engine::RectTransform>();
            canvas->AddComponent<engine::Canvas>();
            engine::GameObject* label = m_engine->GetScene().CreateGameObject("Level", &canvas->GetTransform());
            label->AddComponent<engine::RectTransform>()->SetFixed({0.5f, 0.5f}, {1000, 220});
            auto* text = label->AddComponent<engine::Label>();
            text->SetText("Level 12");
            text->SetFontSize(150.0f);
            return *text;
        }

        PixelBuffer Shot(const std::string& name)
        {
            m_engine->RunFrames(1);
            std::string error;
            EXPECT_TRUE(Renderer().RenderToPng(TempPath(name), 540, 960, error)) << error;
            PixelBuffer p;
            EXPECT_TRUE(engine::Png::Read(TempPath(name), p, error)) << error;
            return p;
        }
    };

    /// The in-game label's look: white display text with a dark outline and a soft shadow.
    void InGameLook(engine::Label& label)
    {
        label.SetColor(Color(1, 1, 1, 1));
        label.SetFont(engine::FontFace::Display);
        label.SetOutline(Color(0.10f, 0.05f, 0.22f, 1.0f), 7.0f);
        label.SetShadow(Color(0, 0, 0, 0.45f), engine::Vector2(0.0f, -8.0f));
    }

    struct SkyCase
    {
        const char* Name;
        Color Sky;
    };
    class TextOnEverySky : public TextLookRender, public ::testing::WithParamInterface<SkyCase>
    {
    };
}

// Whatever the sky, a good share of what the label changes on screen stands at least 3:1 from the
// sky behind it: the white letters on dark skies, the band of their outline on bright ones.
TEST_P(TextOnEverySky, OutlinedLabelStandsThreeToOneFromTheSky)
{
    REQUIRE_OFFSCREEN();
    InGameLook(Scene(GetParam().Sky));
    const Legibility l = Measure(Shot("label.png"), 480 - 60, 480 + 60);
    ASSERT_GT(l.Changed, 2000) << "the label is drawn";
    EXPECT_GE(l.Legible, l.Changed * 35 / 100) << l.Legible << " of " << l.Changed << " pixels at 3:1";
}

INSTANTIATE_TEST_SUITE_P(Skies, TextOnEverySky,
                         ::testing::Values(SkyCase{"White", Color(1, 1, 1, 1)}, SkyCase{"DayHorizon", Color(0.86f, 0.92f, 1, 1)},
                                           SkyCase{"DayTop", Color(0.45f, 0.68f, 0.98f, 1)},
                                           SkyCase{"Dusk", Color(0.98f, 0.62f, 0.42f, 1)},
                                           SkyCase{"Mint", Color(0.72f, 0.98f, 0.86f, 1)},
                                           SkyCase{"Night", Color(0.05f, 0.05f, 0.16f, 1)}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TextLookRender, PlainWhiteLabelIsLostOnAWhiteSky)
{
    REQUIRE_OFFSCREEN();
    engine::Label& label = Scene(Color(1, 1, 1, 1));
    label.SetFont(engine::FontFace::Display);
    const PixelBuffer p = Shot("plain.png");
    int changed = 0;
    for (int y = 420; y < 540; ++y)
        for (int x = 20; x < 520; ++x)
            changed += rendertest::ChannelDistance(p.GetPixel(x, y), p.GetPixel(5, 5)) > 12 ? 1 : 0;
    EXPECT_LT(changed, 50) << "without the outline nothing would show: the outline is what reads";
}

TEST_F(TextLookRender, DisplayFaceDrawsOtherLettersThanTheBodyFace)
{
    REQUIRE_OFFSCREEN();
    engine::Label& label = Scene(Color(0, 0, 0, 1));
    const PixelBuffer body = Shot("body.png");
    label.SetFont(engine::FontFace::Display);
    const PixelBuffer display = Shot("display.png");

    int lit = 0, differ = 0;
    for (int y = 420; y < 540; ++y)
    {
        for (int x = 20; x < 520; ++x)
        {
            const bool a = body.GetPixel(x, y).r > 128, b = display.GetPixel(x, y).r > 128;
            lit += a ? 1 : 0;
            differ += a != b ? 1 : 0;
        }
    }
    ASSERT_GT(lit, 1000);
    EXPECT_GT(differ, lit / 4);
}

TEST_F(TextLookRender, ShadowFallsBelowTheLettersByItsOffset)
{
    REQUIRE_OFFSCREEN();
    engine::Label& label = Scene(Color(0.5f, 0.5f, 0.5f, 1));
    label.SetShadow(Color(0, 0, 0, 1), engine::Vector2(0.0f, -40.0f));
    const PixelBuffer p = Shot("shadow.png");
    // Mean heights of the white letters and of the black shadow (rows count up from the bottom).
    double whiteY = 0, darkY = 0;
    int white = 0, dark = 0;
    for (int y = 380; y < 580; ++y)
    {
        for (int x = 20; x < 520; ++x)
        {
            const int r = p.GetPixel(x, y).r;
            if (r > 230)
                whiteY += y, ++white;
            else if (r < 25)
                darkY += y, ++dark;
        }
    }
    ASSERT_GT(white, 500);
    ASSERT_GT(dark, 200) << "the shadow shows below the letters";
    // 40 canvas units on a 270-pixel-wide layout are 10 layout pixels, 20 in the 540-pixel picture;
    // the letters hide the part of the shadow they overlap, which moves its visible mean further down.
    EXPECT_GT(whiteY / white - darkY / dark, 10.0);
    EXPECT_LT(whiteY / white - darkY / dark, 40.0);
}

TEST_F(TextLookRender, OutlinedWorldWordReadsOnABrightSky)
{
    REQUIRE_OFFSCREEN();
    engine::Camera& camera = AddCamera({0, 0, -4});
    camera.SetClearFlags(engine::CameraClearFlags::SolidColor);
    camera.SetBackgroundColor(Color(0.92f, 0.95f, 1.0f, 1.0f));
    auto* word = m_engine->GetScene().CreateGameObject("Word")->AddComponent<engine::TextLabel>();
    word->SetText("HEADSHOT!");
    word->SetFontSize(0.6f);
    word->SetColor(Color(1.0f, 0.82f, 0.23f, 1.0f));
    word->SetDisplayFace(true);

    auto share = [&](const char* name) {
        const Legibility l = Measure(Shot(name), 380, 580);
        EXPECT_GT(l.Changed, 1000) << name << ": the word is drawn";
        return l.Changed > 0 ? static_cast<double>(l.Legible) / l.Changed : 0.0;
    };
    const double plain = share("plain.png");
    word->SetOutline(Color(0.12f, 0.05f, 0.18f, 1.0f), 0.08f);
    const double outlined = share("outlined.png");

    EXPECT_LT(plain, 0.1) << "gold on a pale sky barely reads";
    EXPECT_GT(outlined, 0.35) << "its outline does";
}
