/*
 * Checks how a sky material tints and dims the main light, reading the light colour from a built
 * camera frame instead of from a picture. Each comparison takes the sun without a sky as its
 * baseline and then builds a second frame under the sky in question. Skies come either from the
 * game's own content or from small JSON files that a test writes to a temporary folder. Those
 * files must be written before the library is asked for them.
 */
#include "RenderTestSupport.h"

#include "engine/assets/ContentLibrary.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/SkyMaterial.h"
#include "engine/render/detail/FrameBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using engine::Vector3;

namespace
{
    /// The sun of the game's scene (warm white, intensity 1) under one of the game's skies.
    class SkyLight : public rendertest::RenderTest
    {
    protected:
        /// The sun's light in a frame drawn under `sky` (none: nullptr).
        Vector3 SunUnder(const engine::SkyMaterial* sky)
        {
            // Sun and camera are made on the first call only. Later calls in the same test reuse
            // them, so two results differ by the sky alone and no second sun is added.
            if (!m_camera)
            {
                AddSun();
                m_camera = &AddCamera({0, 2, -10});
            }
            engine::detail::FrameSources sources;
            sources.MainLight = engine::Light::Main();
            sources.Sky = sky;
            engine::detail::CameraFrame frame;
            engine::detail::BuildCameraFrame(*m_camera, 540, 960, sources, frame);
            return frame.LightColor;
        }

        // Gives null, with a failure recorded, when the asset does not load or is not a sky
        // material. The caller still has to stop on null before using it.
        std::shared_ptr<engine::SkyMaterial> GameSky(const std::string& name)
        {
            engine::ContentLibrary library(SPELLSLING_CONTENT_DIR);
            std::string error;
            auto sky = std::dynamic_pointer_cast<engine::SkyMaterial>(library.LoadAsset("materials/" + name, error));
            EXPECT_NE(sky, nullptr) << name << ": " << error;
            return sky;
        }

        // The weights add up to 1, so a grey keeps its own value: (0.5, 0.5, 0.5) gives 0.5. Green
        // counts most and blue least.
        static float Brightness(const Vector3& c) { return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z; }

        engine::Camera* m_camera = nullptr;
    };

    // Both bounds are inclusive, so a pair of 1.0 and 1.0 demands that the brightness stays
    // exactly as it was.
    struct SkyCase
    {
        const char* Sky;
        /// Share of the sun's brightness left under the sky, at least and at most.
        float MinShare;
        float MaxShare;
        /// The light comes out bluer than the sun's own (moonlight).
        bool Cooler;
    };
    class SkyLightOfTheGame : public SkyLight, public ::testing::WithParamInterface<SkyCase>
    {
    };
}

TEST_P(SkyLightOfTheGame, SkySetsTheSunForItsTimeOfDay)
{
    const Vector3 sun = SunUnder(nullptr);
    const auto sky = GameSky(GetParam().Sky);
    ASSERT_NE(sky, nullptr);
    const Vector3 light = SunUnder(sky.get());

    const float share = Brightness(light) / Brightness(sun);
    EXPECT_GE(share, GetParam().MinShare) << GetParam().Sky;
    EXPECT_LE(share, GetParam().MaxShare) << GetParam().Sky;
    // Blue over red measures the hue without the brightness: halving all three channels leaves it
    // unchanged. Red must not be zero in either light.
    const float sunBlue = sun.z / sun.x, lightBlue = light.z / light.x;
    if (GetParam().Cooler)
    {
        // Asks for a clear shift, not a rounding difference: a sun with a ratio of 0.80 needs more
        // than 0.88 here.
        EXPECT_GT(lightBlue, sunBlue * 1.1f) << GetParam().Sky;
    }
    else
    {
        // The small margin only absorbs float rounding, so a warmer light passes and a bluer one
        // fails.
        EXPECT_LE(lightBlue, sunBlue + 1e-4f) << GetParam().Sky;
    }
}

INSTANTIATE_TEST_SUITE_P(Skies, SkyLightOfTheGame,
                         ::testing::Values(SkyCase{"sky-day", 1.0f, 1.0f, false}, SkyCase{"sky-mint", 1.0f, 1.0f, false},
                                           SkyCase{"sky-dusk", 0.5f, 0.9f, false},
                                           SkyCase{"sky-night", 0.3f, 0.75f, true}),
                         [](const auto& info) {
                             // gtest allows only letters, digits and underscores in these names,
                             // so "sky-day" becomes "sky_day".
                             std::string name = info.param.Sky;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

TEST_F(SkyLight, SunFieldsAreReadFromContentAndDefaultToTheSunAsItIs)
{
    const std::string dir = TempPath("content");
    std::filesystem::create_directories(dir + "/materials");
    // Names neither sun field, so the light under this sky shows the defaults.
    std::ofstream(dir + "/materials/plain.json") << R"({"type": "SkyMaterial"})";
    std::ofstream(dir + "/materials/red-moon.json") << R"({"type": "SkyMaterial", "SunTint": "#FF0000", "SunIntensity": 0.25})";
    engine::ContentLibrary library(dir);
    std::string error;
    auto plain = std::dynamic_pointer_cast<engine::SkyMaterial>(library.LoadAsset("materials/plain", error));
    auto redMoon = std::dynamic_pointer_cast<engine::SkyMaterial>(library.LoadAsset("materials/red-moon", error));
    ASSERT_NE(plain, nullptr) << error;
    ASSERT_NE(redMoon, nullptr) << error;

    const Vector3 sun = SunUnder(nullptr);
    const Vector3 underPlain = SunUnder(plain.get());
    EXPECT_NEAR(underPlain.x, sun.x, 1e-6f);
    EXPECT_NEAR(underPlain.y, sun.y, 1e-6f);
    EXPECT_NEAR(underPlain.z, sun.z, 1e-6f);
    const Vector3 underRed = SunUnder(redMoon.get());
    // Tint and intensity multiply: pure red at 0.25 leaves a quarter of the sun's red, and the
    // zero channels remove green and blue altogether.
    EXPECT_NEAR(underRed.x, sun.x * 0.25f, 1e-5f);
    EXPECT_NEAR(underRed.y, 0.0f, 1e-6f);
    EXPECT_NEAR(underRed.z, 0.0f, 1e-6f);
}

namespace
{
    // Name becomes the test's suffix, Json is the whole file, and Field is the text the error has
    // to contain.
    struct BadSunCase
    {
        const char* Name;
        const char* Json;
        const char* Field;
    };
    class BadSkySun : public SkyLight, public ::testing::WithParamInterface<BadSunCase>
    {
    };
}

TEST_P(BadSkySun, ErrorNamesTheFileAndTheField)
{
    const std::string dir = TempPath("content");
    std::filesystem::create_directories(dir + "/materials");
    std::ofstream(dir + "/materials/bad-sun.json") << GetParam().Json;
    engine::ContentLibrary library(dir);
    std::string error;
    EXPECT_EQ(library.LoadAsset("materials/bad-sun", error), nullptr);
    // The asset is requested without an extension, yet the error has to give the file name with
    // it, so that an author can find the file.
    EXPECT_NE(error.find("materials/bad-sun.json"), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().Field), std::string::npos) << error;
}

// Covers a number below and one above the accepted range, a text where a number belongs, a text
// that is no colour, and a colour with a negative channel. The names hold letters only and need no
// replacing.
INSTANTIATE_TEST_SUITE_P(
    Fields, BadSkySun,
    ::testing::Values(BadSunCase{"NegativeIntensity", R"({"type": "SkyMaterial", "SunIntensity": -0.5})", "SunIntensity"},
                      BadSunCase{"HugeIntensity", R"({"type": "SkyMaterial", "SunIntensity": 20})", "SunIntensity"},
                      BadSunCase{"IntensityNotANumber", R"({"type": "SkyMaterial", "SunIntensity": "dim"})", "SunIntensity"},
                      BadSunCase{"TintNotAColour", R"({"type": "SkyMaterial", "SunTint": "moon"})", "SunTint"},
                      BadSunCase{"NegativeTint", R"({"type": "SkyMaterial", "SunTint": [-1, 0.5, 1]})", "SunTint"}),
    [](const auto& info) { return std::string(info.param.Name); });
