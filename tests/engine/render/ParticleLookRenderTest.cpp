#include "RenderTestSupport.h"

#include "engine/assets/ContentLibrary.h"
#include "engine/fx/EffectTypes.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraClearFlags.h"
#include "engine/render/PixelBuffer.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/GameObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

using engine::Color;
using engine::ParticleSprite;
using engine::Vector3;

namespace
{
    constexpr int c_Size = 128;

    /// Particles 2 m across, 5 m in front of a camera, drawn over a plain grey.
    class ParticleLook : public rendertest::RenderTest
    {
    protected:
        static constexpr Color c_Background{0.5f, 0.5f, 0.5f, 1.0f};

        /// A particle 2 m across at `x`, upright whatever angle it drew.
        void Add(float x, ParticleSprite sprite, const Color& color, float glow)
        {
            engine::GameObject* go = m_engine->GetScene().CreateGameObject("Particle");
            go->GetTransform().SetPosition({x, 0, 0});
            auto* system = go->AddComponent<engine::ParticleSystem>();
            system->Main().PlayOnAwake = false;
            system->Main().StartSpeed = {0.0f, 0.0f};
            system->Main().StartSize = {2.0f, 2.0f};
            system->Main().StartColor = color;
            system->Shape().Radius = 0.0f;
            system->Look().Sprite = sprite;
            system->Look().Glow = glow;
            system->Emit(1);
            engine::Particle p;
            system->GetParticles({&p, 1});
            p.Seed = sprite == ParticleSprite::Wisp ? 0.5f : 0.0f;
            system->SetParticles({&p, 1});
        }

        engine::PixelBuffer Draw()
        {
            engine::Camera& camera = AddCamera({0, 0, -5});
            camera.SetClearFlags(engine::CameraClearFlags::SolidColor);
            camera.SetBackgroundColor(c_Background);
            auto target = std::make_shared<engine::RenderTexture>(c_Size, c_Size);
            camera.SetTargetTexture(target);
            camera.Render();
            engine::PixelBuffer pixels;
            target->ReadPixels(pixels);
            m_camera = &camera;
            return pixels;
        }

        engine::Camera* m_camera = nullptr;

        /// The box of pixels that differ clearly from the background, and how many there are.
        struct Outline
        {
            int X0 = c_Size, Y0 = c_Size, X1 = -1, Y1 = -1, Pixels = 0, LowerHalf = 0;
            float Width() const { return static_cast<float>(X1 - X0 + 1); }
            float Height() const { return static_cast<float>(Y1 - Y0 + 1); }
        };
        static Outline Measure(const engine::PixelBuffer& p)
        {
            Outline o;
            for (int y = 0; y < c_Size; ++y)
                for (int x = 0; x < c_Size; ++x)
                {
                    const engine::Color32 c = p.GetPixel(x, y);
                    if (std::abs(c.r - 128) + std::abs(c.g - 128) + std::abs(c.b - 128) < 40)
                        continue;
                    o.X0 = std::min(o.X0, x);
                    o.X1 = std::max(o.X1, x);
                    o.Y0 = std::min(o.Y0, y);
                    o.Y1 = std::max(o.Y1, y);
                    ++o.Pixels;
                    o.LowerHalf += y < c_Size / 2 ? 1 : 0;
                }
            return o;
        }
    };

    struct SpriteCase
    {
        const char* Name;
        ParticleSprite Sprite;
        /// Width over height of the outline, at least and at most.
        float MinAspect, MaxAspect;
        /// Share of the square that the picture covers, at least and at most.
        float MinFill, MaxFill;
        /// Share of the covered pixels in the lower half, at least.
        float MinLower;
    };

    class ParticleSprites : public ParticleLook, public ::testing::WithParamInterface<SpriteCase>
    {
    };
}

TEST_P(ParticleSprites, EachPictureHasItsOwnOutline)
{
    REQUIRE_OFFSCREEN();
    const SpriteCase& c = GetParam();
    Add(0.0f, c.Sprite, Color(0.1f, 0.2f, 0.9f, 1.0f), 0.0f);
    const Outline o = Measure(Draw());
    ASSERT_GT(o.Pixels, 0) << c.Name << " drew nothing";
    // The 2 m square seen from 5 m away, in pixels.
    const float square = 2.0f / (2.0f * 5.0f * std::tan(30.0f * engine::math::c_Deg2Rad)) * c_Size;
    const float aspect = o.Width() / o.Height();
    const float fill = static_cast<float>(o.Pixels) / (square * square);
    EXPECT_GE(aspect, c.MinAspect) << c.Name;
    EXPECT_LE(aspect, c.MaxAspect) << c.Name;
    EXPECT_GE(fill, c.MinFill) << c.Name;
    EXPECT_LE(fill, c.MaxFill) << c.Name;
    EXPECT_GE(static_cast<float>(o.LowerHalf) / static_cast<float>(o.Pixels), c.MinLower) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(
    Sprites, ParticleSprites,
    ::testing::Values(
        // A round blob: as wide as tall, filling most of its circle.
        SpriteCase{"Soft", ParticleSprite::Soft, 0.9f, 1.1f, 0.4f, 0.8f, 0.4f},
        // A splinter: far taller than wide, a thin diamond.
        SpriteCase{"Shard", ParticleSprite::Shard, 0.25f, 0.55f, 0.1f, 0.3f, 0.4f},
        // A tongue of fire: taller than wide, its body low and its point up.
        SpriteCase{"Flame", ParticleSprite::Flame, 0.5f, 0.95f, 0.15f, 0.5f, 0.55f},
        // A glint: as wide as tall, four thin points covering little.
        SpriteCase{"Spark", ParticleSprite::Spark, 0.85f, 1.15f, 0.05f, 0.3f, 0.4f},
        // A streak: far wider than tall.
        SpriteCase{"Wisp", ParticleSprite::Wisp, 2.0f, 4.0f, 0.4f, 2.0f, 0.4f}),
    [](const ::testing::TestParamInfo<SpriteCase>& info) { return std::string(info.param.Name); });

TEST_F(ParticleLook, AGlowingParticleAddsItsLightWhereAPaintedOneCovers)
{
    REQUIRE_OFFSCREEN();
    const Color red(0.9f, 0.1f, 0.1f, 1.0f);
    Add(-1.5f, ParticleSprite::Soft, red, 0.0f);
    Add(1.5f, ParticleSprite::Soft, red, 1.0f);
    const engine::PixelBuffer p = Draw();
    auto at = [&](float x) {
        const Vector3 s = m_camera->WorldToScreenPoint({x, 0, 0}, c_Size, c_Size);
        return p.GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
    };
    const engine::Color32 painted = at(-1.5f);
    const engine::Color32 glowing = at(1.5f);
    // Paint: the grey behind is gone, red stands on its own.
    EXPECT_GT(painted.r, 200);
    EXPECT_LT(painted.g, 50);
    // Light: the grey shows through, lifted by the red.
    EXPECT_GE(glowing.r, 250);
    EXPECT_NEAR(glowing.g, 128 + 25, 12);
    EXPECT_NEAR(glowing.b, 128 + 25, 12);
}

TEST_F(ParticleLook, LookValuesOutsideTheirRangeAreRefusedWithTheFileAndTheField)
{
    engine::RegisterEffectTypes();
    struct Bad
    {
        const char* File;
        const char* Component;
        const char* Field;
    };
    const Bad cases[] = {
        {"too-bright", R"("m_look": {"Glow": 1.5})", "Glow"},
        {"no-sprite", R"("m_look": {"Sprite": "Star"})", "Star"},
        {"inside-out", R"("m_shape": {"Shape": "Sphere", "RadiusThickness": -0.5})", "RadiusThickness"},
    };
    for (const Bad& c : cases)
    {
        const auto path = std::filesystem::path(m_tempDir) / "prefabs" / (std::string(c.File) + ".json");
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << R"({"name": "Effect", "components": [{"type": "ParticleSystem", )" << c.Component << "}]}";
    }
    engine::ContentLibrary library(m_tempDir);
    for (const Bad& c : cases)
    {
        std::string error;
        EXPECT_EQ(library.LoadPrefab(c.File, error), nullptr) << c.File;
        EXPECT_NE(error.find(std::string(c.File) + ".json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.Field), std::string::npos) << error;
    }
}
