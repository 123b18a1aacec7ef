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
