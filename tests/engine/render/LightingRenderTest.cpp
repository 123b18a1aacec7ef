#include "RenderTestSupport.h"

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PixelBuffer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/GameObject.h"
#include "testkit/PixelProbe.h"

#include <gtest/gtest.h>

using engine::Color;
using engine::Vector3;

namespace
{
    /// A floor seen from above and the side, lit by a sun that throws shadows towards +z.
    class LightingRender : public rendertest::RenderTest
    {
    protected:
        static constexpr int c_Size = 160;

        void SetUp() override
        {
            RenderTest::SetUp();
            SetDaySky();
            engine::GameObject* sun = m_engine->GetScene().CreateGameObject("Sun");
            sun->GetTransform().SetEulerAngles({60.0f, 0.0f, 0.0f});
            sun->AddComponent<engine::Light>();
            // From the side, so the pillars never hide the ground the checks look at.
            m_camera = &AddCamera({-10, 12, 0}, {50.2f, 90.0f, 0});
            m_target = std::make_shared<engine::RenderTexture>(c_Size, c_Size);
            m_camera->SetTargetTexture(m_target);
            engine::MeshRenderer& floor = AddBox({0, -0.5f, 0}, {0.6f, 0.7f, 0.5f, 1.0f});
            floor.SetSize({20, 1, 20});
        }

        /// Mean brightness (0..255) of a 7 x 7 pixel patch around where a world point appears.
        float Brightness(const engine::PixelBuffer& p, const Vector3& world) const
        {
            return testkit::PatchBrightness(p, *m_camera, world, c_Size, c_Size);
        }

        engine::PixelBuffer Draw() { return testkit::DrawAndRead(*m_camera, *m_target); }

        engine::Camera* m_camera = nullptr;
        std::shared_ptr<engine::RenderTexture> m_target;
    };
}

TEST_F(LightingRender, APillarsShadowDarkensTheGroundBesideItButNeverToBlack)
{
    REQUIRE_OFFSCREEN();
    engine::MeshRenderer& pillar = AddBox({0, 2, 0}, {0.8f, 0.3f, 0.3f, 1.0f});
    pillar.SetSize({1, 4, 1});
    // The sun comes down at 60 degrees from -z: the shadow reaches 2.3 m along +z from the pillar.
    const Vector3 shaded{0, 0, 1.6f};
    const Vector3 sunny{0, 0, -1.6f};

    const engine::PixelBuffer withShadows = Draw();
    EXPECT_LT(Brightness(withShadows, shaded), 0.75f * Brightness(withShadows, sunny));
    // The sky's ambient still lights the shadowed ground.
    EXPECT_GT(Brightness(withShadows, shaded), 0.25f * Brightness(withShadows, sunny));

    Renderer().SetShadowsEnabled(false);
    const engine::PixelBuffer without = Draw();
    EXPECT_NEAR(Brightness(without, shaded), Brightness(without, sunny), 6.0f);

    // A pillar that casts no shadow leaves the ground as it is.
    Renderer().SetShadowsEnabled(true);
    pillar.SetCastShadows(false);
    const engine::PixelBuffer noCaster = Draw();
    EXPECT_NEAR(Brightness(noCaster, shaded), Brightness(noCaster, sunny), 6.0f);
}

TEST_F(LightingRender, TheShadowFollowsItsCasterAcrossTheGround)
{
    REQUIRE_OFFSCREEN();
    engine::MeshRenderer& pillar = AddBox({0, 2, -4}, {0.8f, 0.3f, 0.3f, 1.0f});
    pillar.SetSize({1, 4, 1});
    const engine::PixelBuffer back = Draw();
    pillar.GetTransform().SetPosition({0, 2, 4});
    const engine::PixelBuffer front = Draw();
    EXPECT_LT(Brightness(back, {0, 0, -2.4f}), 0.75f * Brightness(front, {0, 0, -2.4f}));
    EXPECT_LT(Brightness(front, {0, 0, 5.6f}), 0.75f * Brightness(back, {0, 0, 5.6f}));
}

namespace
{
    struct EdgeCase
    {
        int Samples;
        bool Smooth;
    };

    class EdgeSmoothing : public rendertest::RenderTest, public ::testing::WithParamInterface<EdgeCase>
    {
    };
}

TEST_P(EdgeSmoothing, SeveralSamplesGiveASlantedEdgeInBetweenShades)
{
    REQUIRE_OFFSCREEN();
    Renderer().SetSamples(GetParam().Samples);
    engine::Camera& camera = AddCamera({0, 0, -5});
    camera.SetClearFlags(engine::CameraClearFlags::SolidColor);
    camera.SetBackgroundColor(Color::Black());
    auto target = std::make_shared<engine::RenderTexture>(96, 96);
    camera.SetTargetTexture(target);
    engine::MeshRenderer& box = AddBox({0, 0, 0}, Color::White(), 2.0f);
    box.GetMaterial()->SetShading(engine::MaterialShading::Unlit);
    box.GetTransform().SetEulerAngles({0, 0, 27});
    camera.Render();
    engine::PixelBuffer p;
    target->ReadPixels(p);
    int between = 0;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x)
        {
            const int g = p.GetPixel(x, y).g;
            between += g > 20 && g < 235 ? 1 : 0;
        }
    if (GetParam().Smooth)
        EXPECT_GT(between, 60) << "the box's edges should blend into the background";
    else
        EXPECT_LT(between, 5) << "one sample per pixel leaves hard edges";
}

INSTANTIATE_TEST_SUITE_P(Samples, EdgeSmoothing, ::testing::Values(EdgeCase{1, false}, EdgeCase{4, true}));

TEST_F(LightingRender, AMirroredFloorIsLitOnItsTopLikeAnyOther)
{
    REQUIRE_OFFSCREEN();
    const engine::PixelBuffer plain = Draw();
    // The floor is the first box of the fixture; a flipped zone mirrors its ground like this.
    engine::MeshRenderer* floor = nullptr;
    for (const engine::GameObject* go : m_engine->GetScene().Roots())
        if (!floor && go->GetName() == "Box")
            floor = go->GetComponent<engine::MeshRenderer>();
    ASSERT_NE(floor, nullptr);
    floor->GetTransform().SetLocalScale({-1.0f, 1.0f, 1.0f});
    const engine::PixelBuffer mirrored = Draw();
    for (const Vector3& at : {Vector3(0, 0, 0), Vector3(3, 0, -2), Vector3(-2, 0, 4)})
        EXPECT_NEAR(Brightness(mirrored, at), Brightness(plain, at), 4.0f) << at.x << ", " << at.z;
}
