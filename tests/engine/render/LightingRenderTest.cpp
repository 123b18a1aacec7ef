#include "RenderTestSupport.h"

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Model.h"
#include "engine/render/PixelBuffer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "testkit/PixelProbe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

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

namespace
{
    struct InstancingCase
    {
        int Copies;
        bool Shadows;
    };

    /// A row of crates (one rigid model, the first of them casting no shadow) and a row of boxes
    /// (the first casting none either) on the floor, drawn once with every crate sharing one model
    /// and once with each crate its own copy of the model.
    class Instancing : public LightingRender, public ::testing::WithParamInterface<InstancingCase>
    {
    protected:
        // The crate model is 0.8 m a side: scaled, as large as the boxes.
        static constexpr float c_Scale = 2.0f;
        static constexpr float c_Half = 0.8f;

        static Vector3 CrateAt(int k) { return {-4.0f + 2.0f * static_cast<float>(k), c_Half, -5.0f}; }
        static Vector3 BoxAt(int k) { return {-4.0f + 2.0f * static_cast<float>(k), c_Half, -1.5f}; }
        /// Ground just beyond a mesh's +z face (seen from the camera), inside the shadow the sun throws there.
        static Vector3 Beyond(const Vector3& at) { return {at.x, 0.0f, at.z + c_Half + 0.45f}; }
        /// The colour on top of a mesh.
        engine::Color32 Top(const engine::PixelBuffer& p, const Vector3& at) const
        {
            const Vector3 s = m_camera->WorldToScreenPoint(at + Vector3(0.0f, c_Half, 0.0f), c_Size, c_Size);
            return p.GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
        }

        std::shared_ptr<engine::Model> LoadCrate()
        {
            auto model = std::make_shared<engine::Model>();
            std::string error;
            EXPECT_TRUE(model->LoadFile(std::string(SPELLSLING_CONTENT_DIR) + "/models/crate.glb", error)) << error;
            return model;
        }

        /// The rows, each crate with the shared model or with its own copy of it.
        std::vector<engine::GameObject*> AddRows(bool shareModel)
        {
            std::vector<engine::GameObject*> added;
            const std::shared_ptr<engine::Model> shared = LoadCrate();
            for (int k = 0; k < GetParam().Copies; ++k)
            {
                engine::GameObject* go = m_engine->GetScene().CreateGameObject("Crate");
                go->GetTransform().SetPosition(CrateAt(k));
                go->GetTransform().SetLocalScale(Vector3(c_Scale));
                auto* crate = go->AddComponent<engine::SkinnedMeshRenderer>();
                crate->SetModel(shareModel ? shared : LoadCrate());
                crate->SetMaterial(std::make_shared<engine::Material>(Color(0.7f, 0.45f, 0.2f, 1.0f)));
                crate->SetCastShadows(k > 0);
                engine::MeshRenderer& box = AddBox(BoxAt(k), {0.3f, 0.4f, 0.8f, 1.0f}, 2.0f * c_Half);
                box.SetCastShadows(k > 0);
                added.push_back(go);
                added.push_back(&box.GetGameObject());
            }
            return added;
        }

        /// Draws with only `shown` of the rows active.
        engine::PixelBuffer DrawOnly(const std::vector<engine::GameObject*>& shown,
                                     const std::vector<engine::GameObject*>& hidden, int& drawCalls)
        {
            for (engine::GameObject* go : hidden)
                go->SetActive(false);
            for (engine::GameObject* go : shown)
                go->SetActive(true);
            engine::PixelBuffer p = Draw();
            drawCalls = Renderer().LastStats().DrawCalls;
            return p;
        }
    };
}

TEST_P(Instancing, CopiesOfAModelDrawnTogetherLookAsDrawnOneByOne)
{
    REQUIRE_OFFSCREEN();
    const InstancingCase c = GetParam();
    int sharedCalls = 0;
    int ownCalls = 0;
    Renderer().SetShadowsEnabled(c.Shadows);
    const std::vector<engine::GameObject*> sharing = AddRows(true);
    const std::vector<engine::GameObject*> own = AddRows(false);
    const engine::PixelBuffer together = DrawOnly(sharing, own, sharedCalls);
    const engine::PixelBuffer oneByOne = DrawOnly(own, sharing, ownCalls);

    int differing = 0;
    for (int y = 0; y < c_Size; ++y)
        for (int x = 0; x < c_Size; ++x)
        {
            const engine::Color32 a = together.GetPixel(x, y);
            const engine::Color32 b = oneByOne.GetPixel(x, y);
            differing += std::abs(a.r - b.r) > 1 || std::abs(a.g - b.g) > 1 || std::abs(a.b - b.b) > 1 ? 1 : 0;
        }
    EXPECT_EQ(differing, 0);
    // One call for all the crates in each pass instead of one apiece: in the camera's pass, and in
    // the sun's, where the crate that casts no shadow has no call of its own either.
    EXPECT_EQ(ownCalls - sharedCalls, (c.Copies - 1) + (c.Shadows ? c.Copies - 2 : 0));

    // Every copy is drawn, and with shadows every caster throws one, wherever it stands in its row.
    const float crateSun = Brightness(together, Beyond(CrateAt(0)));
    const float boxSun = Brightness(together, Beyond(BoxAt(0)));
    for (int k = 0; k < c.Copies; ++k)
    {
        const engine::Color32 crate = Top(together, CrateAt(k));
        const engine::Color32 box = Top(together, BoxAt(k));
        EXPECT_GT(crate.r, crate.b + 30) << "crate " << k;
        EXPECT_GT(box.b, box.r + 30) << "box " << k;
        if (k == 0)
            continue;
        const float crateShade = Brightness(together, Beyond(CrateAt(k)));
        const float boxShade = Brightness(together, Beyond(BoxAt(k)));
        if (c.Shadows)
        {
            EXPECT_LT(crateShade, 0.8f * crateSun) << "crate " << k;
            EXPECT_LT(boxShade, 0.8f * boxSun) << "box " << k;
        }
        else
        {
            EXPECT_NEAR(crateShade, crateSun, 6.0f) << "crate " << k;
            EXPECT_NEAR(boxShade, boxSun, 6.0f) << "box " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, Instancing,
                         ::testing::Values(InstancingCase{2, true}, InstancingCase{5, true}, InstancingCase{5, false}));
