#include "gameplay/support/GameplayTestSupport.h"

#include "engine/render/Camera.h"
#include "engine/render/CameraClearFlags.h"
#include "engine/render/Light.h"
#include "engine/render/PixelBuffer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "testkit/PixelProbe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

using engine::Vector3;

namespace
{
    constexpr int c_Size = 200;

    struct GroundCase
    {
        const char* Zone;
        float Yaw;
        bool Mirrored;
    };

    void PrintTo(const GroundCase& c, std::ostream* os)
    {
        *os << c.Zone << " turned " << c.Yaw << (c.Mirrored ? " mirrored" : "");
    }

    /// A zone's ground in the sun, seen by one eye.
    class ZoneGroundView : public gameplaytest::GameplayTest
    {
    protected:
        ~ZoneGroundView() override { m_engine.GetSystem<engine::RenderSystem>().StartNull(); }

        /// Mean brightness (0..255) of a 7 x 7 pixel patch around where a world point appears.
        float Brightness(const engine::PixelBuffer& p, const Vector3& world) const
        {
            return testkit::PatchBrightness(p, *m_camera, world, c_Size, c_Size);
        }

        engine::PixelBuffer Draw() { return testkit::DrawAndRead(*m_camera, *m_target); }

        /// Starts offscreen drawing and lights the scene with the sun; false (or a failure, when a
        /// GPU is required) when there is no offscreen GL here.
        bool StartDrawing()
        {
            std::string error;
            if (!m_engine.GetSystem<engine::RenderSystem>().StartOffscreen(error))
            {
                EXPECT_EQ(std::getenv("SPELLSLING_REQUIRE_GPU"), nullptr) << error;
                return false;
            }
            engine::GameObject* sun = Scene().CreateGameObject("Sun");
            sun->GetTransform().SetEulerAngles({55.0f, 30.0f, 0.0f});
            sun->AddComponent<engine::Light>();
            return true;
        }

        /// The eye, from `position` turned by `angles` (Euler degrees), against black.
        void Look(const Vector3& position, const Vector3& angles)
        {
            engine::GameObject* eye = Scene().CreateGameObject("Eye");
            eye->GetTransform().SetPosition(position);
            eye->GetTransform().SetEulerAngles(angles);
            m_camera = eye->AddComponent<engine::Camera>();
            m_camera->SetClearFlags(engine::CameraClearFlags::SolidColor);
            m_camera->SetBackgroundColor(engine::Color::Black());
            m_target = std::make_shared<engine::RenderTexture>(c_Size, c_Size);
            m_camera->SetTargetTexture(m_target);
        }

        engine::Camera* m_camera = nullptr;
        std::shared_ptr<engine::RenderTexture> m_target;
    };

    class ZoneGroundRender : public ZoneGroundView, public ::testing::WithParamInterface<GroundCase>
    {
    };
}

// A zone's ground is a model in a unit box, scaled to the collider: placed turned or mirrored as
// the zone may place it, its top is drawn lit and tiled just as its primitive box draws it plainly
// placed. Drawn inside out, the far side would show; given the wrong size, the floor pattern would
// draw its dark edge all over the top.
TEST_P(ZoneGroundRender, TheModelsTopLooksLikeThePlainBoxsTop)
{
    if (!StartDrawing())
        GTEST_SKIP() << "offscreen GL is not available here";
    Look({0.0f, 32.0f, 0.0f}, {90.0f, 0.0f, 0.0f});

    Zone* zone = engine::Instantiate(*ZoneTemplate(GetParam().Zone));
    ASSERT_NE(zone, nullptr);
    engine::Transform& mesh = *zone->GetTransform().Find("Mesh");
    engine::Transform* slab = mesh.Find("Slab");
    ASSERT_NE(slab, nullptr);
    auto* renderer = slab->GetGameObject().GetComponent<engine::SkinnedMeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    const std::shared_ptr<engine::Model> model = renderer->GetModel();
    ASSERT_NE(model, nullptr);

    // The primitive box, plainly placed.
    mesh.SetLocalRotation(engine::math::Identity());
    mesh.SetLocalScale({1.0f, 1.0f, 1.0f});
    renderer->SetModel(nullptr);
    const engine::PixelBuffer plain = Draw();

    mesh.SetLocalRotation(engine::math::Euler(0.0f, GetParam().Yaw, 0.0f));
    mesh.SetLocalScale({GetParam().Mirrored ? -1.0f : 1.0f, 1.0f, 1.0f});
    renderer->SetModel(model);
    ASSERT_TRUE(renderer->DrawsModel());
    const engine::PixelBuffer placed = Draw();

    // Well inside the top of the narrowest ground, past the trim along its edge.
    for (const Vector3& at : {Vector3(0, 0, 0), Vector3(3, 0, -5), Vector3(-3.5f, 0, 6), Vector3(2.5f, 0, 2)})
    {
        const float expected = Brightness(plain, at);
        EXPECT_GT(expected, 40.0f) << "the plain box's top is lit at " << at.x << ", " << at.z;
        EXPECT_NEAR(Brightness(placed, at), expected, 6.0f) << at.x << ", " << at.z;
    }
}

// The ground's model is a unit box stretched by its object: seen close to one edge, with its middle
// far behind the eye, it is still drawn (culled by its unstretched size it would vanish).
TEST_F(ZoneGroundView, AGroundWhoseMiddleIsOutOfViewStillDrawsItsEdge)
{
    if (!StartDrawing())
        GTEST_SKIP() << "offscreen GL is not available here";
    // From 6 m east of the arena's middle, looking further east and down at its eastern edge.
    Look({6.0f, 3.0f, 0.0f}, {45.0f, 90.0f, 0.0f});
    Zone* zone = engine::Instantiate(*ZoneTemplate("arena"));
    ASSERT_NE(zone, nullptr);
    engine::Transform& mesh = *zone->GetTransform().Find("Mesh");
    mesh.SetLocalRotation(engine::math::Identity());
    mesh.SetLocalScale({1.0f, 1.0f, 1.0f});
    ASSERT_TRUE(mesh.Find("Slab")->GetGameObject().GetComponent<engine::SkinnedMeshRenderer>()->DrawsModel());
    const engine::PixelBuffer p = Draw();
    for (const Vector3& at : {Vector3(8.5f, 0, 0), Vector3(8.0f, 0, -1.5f), Vector3(8.0f, 0, 1.5f)})
        EXPECT_GT(Brightness(p, at), 40.0f) << at.x << ", " << at.z;
}

INSTANTIATE_TEST_SUITE_P(ShippedZones, ZoneGroundRender,
                         ::testing::Values(GroundCase{"arena", 0.0f, false}, GroundCase{"arena", 0.0f, true},
                                           GroundCase{"arena", 37.0f, true}, GroundCase{"arena", 120.0f, false},
                                           GroundCase{"arena-end", 0.0f, false}, GroundCase{"bridge", 0.0f, true}),
                         [](const ::testing::TestParamInfo<GroundCase>& info) {
                             std::string name = info.param.Zone;
                             for (char& c : name)
                                 c = c == '-' ? '_' : c;
                             return name + "_yaw" + std::to_string(static_cast<int>(info.param.Yaw)) +
                                    (info.param.Mirrored ? "_mirrored" : "");
                         });
