#include "RenderTestSupport.h"

#include "engine/assets/ContentLibrary.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PixelBuffer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/SkyMaterial.h"
#include "engine/scene/GameObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using engine::Vector3;

namespace
{
    struct LookCase
    {
        const char* Sky;
        const char* Skin;
    };

    /// The game's own skies and materials on two figures standing on the game's ground: one in a
    /// living enemy's skin, one in the dead material, lit by the scene's sun.
    class Readability : public rendertest::RenderTest, public ::testing::WithParamInterface<LookCase>
    {
    protected:
        static constexpr int c_Size = 128;

        std::shared_ptr<engine::Material> Load(const std::string& name)
        {
            std::string error;
            auto asset = std::dynamic_pointer_cast<engine::Material>(m_library.LoadAsset(name, error));
            EXPECT_NE(asset, nullptr) << name << ": " << error;
            return asset;
        }

        /// A standing figure: a capsule body with a sphere head.
        void AddFigure(float x, const std::shared_ptr<engine::Material>& material)
        {
            engine::MeshRenderer& body = AddBox({x, 0.9f, 0}, engine::Color::White());
            body.SetMesh(engine::PrimitiveType::Capsule);
            body.SetSize({0.5f, 0.7f, 0.4f});
            body.SetMaterial(material);
            engine::MeshRenderer& head = AddBox({x, 1.75f, 0}, engine::Color::White());
            head.SetMesh(engine::PrimitiveType::Sphere);
            head.SetSize(Vector3(0.3f));
            head.SetMaterial(material);
        }

        /// Mean colour (0..255 per channel) of the figure's body on the picture.
        Vector3 Mean(const engine::PixelBuffer& p, const engine::Camera& camera, float x) const
        {
            const Vector3 s = camera.WorldToScreenPoint({x, 0.9f, 0}, c_Size, c_Size);
            Vector3 sum(0.0f);
            for (int dy = -4; dy <= 4; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                {
                    const engine::Color32 c = p.GetPixel(static_cast<int>(s.x) + dx, static_cast<int>(s.y) + dy);
                    sum += Vector3(c.r, c.g, c.b);
                }
            return sum / 45.0f;
        }

        engine::ContentLibrary m_library{SPELLSLING_CONTENT_DIR};
    };
}

TEST_P(Readability, ALivingEnemyAndADeadOneDifferPlainlyOnEverySky)
{
    REQUIRE_OFFSCREEN();
    std::string error;
    auto sky = std::dynamic_pointer_cast<engine::SkyMaterial>(m_library.LoadAsset(std::string("materials/") + GetParam().Sky, error));
    ASSERT_NE(sky, nullptr) << error;
    engine::RenderSettings::SetSkybox(sky);
    engine::GameObject* sun = m_engine->GetScene().CreateGameObject("Sun");
    sun->GetTransform().SetEulerAngles({50.0f, -30.0f, 0.0f});
    sun->AddComponent<engine::Light>();
    engine::MeshRenderer& ground = AddBox({0, -0.5f, 0}, engine::Color::White());
    ground.SetSize({30, 1, 30});
    ground.SetMaterial(Load("materials/ground"));
    AddFigure(-0.6f, Load(std::string("materials/") + GetParam().Skin));
    AddFigure(0.6f, Load("materials/dead"));
    engine::Camera& camera = AddCamera({0, 1.6f, -5}, {8, 0, 0});
    auto target = std::make_shared<engine::RenderTexture>(c_Size, c_Size);
    camera.SetTargetTexture(target);
    camera.Render();
    engine::PixelBuffer p;
    target->ReadPixels(p);
    const Vector3 living = Mean(p, camera, -0.6f);
    const Vector3 dead = Mean(p, camera, 0.6f);
    // The living stand out bright and coloured, the dead are dull and dark: far apart in colour,
    // and the living the brighter of the two.
    EXPECT_GT(glm::length(living - dead), 90.0f) << "living " << living.x << "," << living.y << "," << living.z
                                                  << " dead " << dead.x << "," << dead.y << "," << dead.z;
    EXPECT_GT(living.x + living.y + living.z, 1.4f * (dead.x + dead.y + dead.z));
}

INSTANTIATE_TEST_SUITE_P(SkiesAndSkins, Readability,
                         ::testing::Values(LookCase{"sky-night", "enemy-skin"}, LookCase{"sky-night", "enemy-skin-stocky"},
                                           LookCase{"sky-night", "enemy-boss"}, LookCase{"sky-night", "enemy-boss-stocky"},
                                           LookCase{"sky-dusk", "enemy-skin"}, LookCase{"sky-dusk", "enemy-boss-stocky"},
                                           LookCase{"sky-day", "enemy-skin-stocky"}, LookCase{"sky-mint", "enemy-boss"}),
                         [](const ::testing::TestParamInfo<LookCase>& info) {
                             std::string name = std::string(info.param.Sky) + "_" + info.param.Skin;
                             for (char& c : name)
                                 c = c == '-' ? '_' : c;
                             return name;
                         });

namespace
{
    /// The game's ground as a wall facing the eye, near the farthest a zone still to be travelled to
    /// lies, and much farther, where only the decor floats, under each of the game's skies.
    class FarZones : public rendertest::RenderTest, public ::testing::WithParamInterface<const char*>
    {
    protected:
        static constexpr int c_Size = 128;
        engine::ContentLibrary m_library{SPELLSLING_CONTENT_DIR};
    };
}

TEST_P(FarZones, AZoneAheadStandsOutOfTheFogAndTheDistanceStillFades)
{
    REQUIRE_OFFSCREEN();
    std::string error;
    auto sky = std::dynamic_pointer_cast<engine::SkyMaterial>(m_library.LoadAsset(std::string("materials/") + GetParam(), error));
    ASSERT_NE(sky, nullptr) << error;
    auto ground = std::dynamic_pointer_cast<engine::Material>(m_library.LoadAsset("materials/ground", error));
    ASSERT_NE(ground, nullptr) << error;
    engine::GameObject* sun = m_engine->GetScene().CreateGameObject("Sun");
    sun->GetTransform().SetEulerAngles({50.0f, -30.0f, 0.0f});
    sun->AddComponent<engine::Light>();
    // Side by side, both filling the same share of the view; a wall is 6 m wide and tall at 80 m.
    constexpr float c_Ahead = 80.0f, c_Beyond = 220.0f;
    const Vector3 ahead(-4.0f, 1.6f, c_Ahead);
    const Vector3 beyond(4.0f * c_Beyond / c_Ahead, 1.6f, c_Beyond);
    for (const Vector3& at : {ahead, beyond})
    {
        engine::MeshRenderer& wall = AddBox(at, engine::Color::White());
        wall.SetSize(Vector3(6.0f, 6.0f, 1.0f) * (at.z / c_Ahead));
        wall.SetMaterial(ground);
    }
    engine::Camera& camera = AddCamera({0, 1.6f, 0});
    camera.SetFarClipPlane(1000.0f);
    auto target = std::make_shared<engine::RenderTexture>(c_Size, c_Size);
    camera.SetTargetTexture(target);
    const engine::Color f = sky->FogColor();
    const Vector3 fog(f.r * 255.0f, f.g * 255.0f, f.b * 255.0f);
    // How far from the fog's colour the middle of each wall is, drawn with the sky as it is and
    // with its fog taken away.
    auto contrast = [&](const std::shared_ptr<engine::SkyMaterial>& drawnUnder, float& atAhead, float& atBeyond) {
        engine::RenderSettings::SetSkybox(drawnUnder);
        camera.Render();
        engine::PixelBuffer p;
        target->ReadPixels(p);
        auto from = [&](const Vector3& at) {
            // The middle of the wall's face towards the eye.
            const Vector3 s = camera.WorldToScreenPoint({at.x, at.y, at.z - 0.5f * at.z / c_Ahead}, c_Size, c_Size);
            Vector3 sum(0.0f);
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx)
                {
                    const engine::Color32 c = p.GetPixel(static_cast<int>(s.x) + dx, static_cast<int>(s.y) + dy);
                    sum += Vector3(c.r, c.g, c.b);
                }
            return glm::length(sum / 49.0f - fog);
        };
        atAhead = from(ahead);
        atBeyond = from(beyond);
    };
    float fogged = 0.0f, foggedBeyond = 0.0f, clear = 0.0f, clearBeyond = 0.0f;
    contrast(sky, fogged, foggedBeyond);
    auto noFog = std::make_shared<engine::SkyMaterial>(*sky);
    noFog->SetFogDensity(0.0f);
    contrast(noFog, clear, clearBeyond);
    ASSERT_GT(clear, 20.0f) << GetParam() << ": the ground itself is too close to the fog's colour";
    ASSERT_GT(clearBeyond, 20.0f) << GetParam();
    // The fog takes at most a third of what sets the zone ahead apart from it; far beyond, where
    // only the decor floats, it takes clearly more, so the world keeps its depth.
    const float kept = fogged / clear, keptBeyond = foggedBeyond / clearBeyond;
    EXPECT_GT(kept, 0.65f) << GetParam() << ": the fog leaves the zone ahead " << kept << " of its contrast";
    EXPECT_LT(keptBeyond, kept - 0.2f) << GetParam() << ": far beyond " << keptBeyond << ", the zone ahead " << kept;
}

INSTANTIATE_TEST_SUITE_P(Skies, FarZones, ::testing::Values("sky-day", "sky-dusk", "sky-night", "sky-mint"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 c = c == '-' ? '_' : c;
                             return name;
                         });
