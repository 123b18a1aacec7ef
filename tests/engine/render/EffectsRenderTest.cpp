/*
 * Checks that particles and text labels placed in a scene reach the renderer and appear where
 * their objects are. The first test runs an engine frame and reads the renderer's counters. The
 * other two draw through a camera into an off-screen texture and count or sample pixels, changing
 * a transform between two draws. Helpers build a motionless burst of particles and a label, and
 * return references so that a test can adjust them afterwards.
 */
#include "RenderTestSupport.h"

#include "engine/fx/ParticleSystem.h"
#include "engine/fx/TextLabel.h"
#include "engine/render/Camera.h"
#include "engine/render/PixelBuffer.h"
#include "engine/render/Png.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/GameObject.h"

#include <gtest/gtest.h>

using engine::Color;
using engine::Vector3;

namespace
{
    /// Particle systems and text labels of the scene, as the renderer finds them.
    class EffectsRender : public rendertest::RenderTest
    {
    protected:
        engine::ParticleSystem& AddBurst(const Vector3& position, int count, const Color& color)
        {
            engine::GameObject* go = m_engine->GetScene().CreateGameObject("Burst");
            go->GetTransform().SetPosition(position);
            auto* system = go->AddComponent<engine::ParticleSystem>();
            // The system must not start by itself, or its own emission could add to the exact
            // number passed to Emit.
            system->Main().PlayOnAwake = false;
            // Zero speed, together with the zero radius below, keeps the particles on one spot, so
            // a test can sample a single pixel to find them.
            system->Main().StartSpeed = {0.0f, 0.0f};
            system->Main().StartSize = {0.6f, 0.6f};
            system->Main().StartColor = color;
            system->Shape().Radius = 0.0f; // every particle at the object's origin

            system->Emit(count);
            return *system;
        }

        engine::TextLabel& AddLabel(const Vector3& position, const std::string& text)
        {
            engine::GameObject* go = m_engine->GetScene().CreateGameObject("Label");
            go->GetTransform().SetPosition(position);
            auto* label = go->AddComponent<engine::TextLabel>();
            label->SetText(text);
            label->SetFontSize(0.6f);
            return *label;
        }
    };
}

TEST_F(EffectsRender, LiveParticlesAndLabelsOfActiveObjectsAreGathered)
{
    AddCamera({0, 0, -5});
    AddBurst({0, 0, 0}, 12, Color(1, 0.5f, 0, 1));
    AddBurst({0, 0, 0}, 5, Color(1, 1, 1, 1)).GetGameObject().SetActive(false);
    AddLabel({0, 1, 0}, "HEADSHOT");
    AddLabel({0, 1, 0}, "");
    m_engine->RunFrames(1);
    // The inactive burst must add nothing, so the count is 12 and not 17. In the same way the
    // label with empty text is left out of WorldTexts.
    EXPECT_EQ(Renderer().LastStats().Particles, 12);
    EXPECT_EQ(Renderer().LastStats().WorldTexts, 1);
}

TEST_F(EffectsRender, LocalParticlesFollowTheirObjectOnThePicture)
{
    REQUIRE_OFFSCREEN();
    engine::Camera& camera = AddCamera({0, 0, -5});
    camera.SetClearFlags(engine::CameraClearFlags::SolidColor);
    camera.SetBackgroundColor(Color::Black());
    auto target = std::make_shared<engine::RenderTexture>(128, 128);
    camera.SetTargetTexture(target);
    engine::ParticleSystem& burst = AddBurst({-1.5f, 0, 0}, 4, Color(0, 1, 0, 1));
    AddLabel({1.2f, 0, 0}, "HIT").SetColor(Color(1, 1, 1, 1));
    camera.Render();
    engine::PixelBuffer p;
    target->ReadPixels(p);
    // The projected point is used directly as a pixel index, so the size passed here must match
    // the target's, and GetPixel must count rows in the same direction as the projection.
    const Vector3 s = camera.WorldToScreenPoint({-1.5f, 0, 0}, 128, 128);
    EXPECT_GT(p.GetPixel(static_cast<int>(s.x), static_cast<int>(s.y)).g, 200);
    // World x = 0 falls on column 64, so starting at column 70 leaves out the burst on the left.
    // Testing red adds a second guard, because the particles are pure green and the label is
    // white.
    int text = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 70; x < 128; ++x)
            text += p.GetPixel(x, y).r > 128 ? 1 : 0;
    EXPECT_GT(text, 30);
    std::string error;
    ASSERT_TRUE(engine::Png::Write(TempPath("effects.png"), p, error)) << error;

    // Moving the object moves its local-space particles with it.
    burst.GetTransform().SetPosition({-1.5f, 1.5f, 0});
    // No engine frame runs between the two draws, so the particles have to pick up the new
    // position from their object's transform when they are drawn.
    camera.Render();
    target->ReadPixels(p);
    const Vector3 moved = camera.WorldToScreenPoint({-1.5f, 1.5f, 0}, 128, 128);
    EXPECT_GT(p.GetPixel(static_cast<int>(moved.x), static_cast<int>(moved.y)).g, 200);
    // The old spot must be dark again. Particles left behind in world space would still show green
    // here.
    EXPECT_LT(p.GetPixel(static_cast<int>(s.x), static_cast<int>(s.y)).g, 30);
}

TEST_F(EffectsRender, ALabelSeenFromBehindReadsMirrored)
{
    REQUIRE_OFFSCREEN();
    engine::Camera& camera = AddCamera({0, 0, -5});
    camera.SetClearFlags(engine::CameraClearFlags::SolidColor);
    camera.SetBackgroundColor(Color::Black());
    auto target = std::make_shared<engine::RenderTexture>(128, 64);
    camera.SetTargetTexture(target);
    // "L" has its foot on the right of its stem: more ink on the left half when read normally.
    engine::TextLabel& label = AddLabel({0, 0, 0}, "L");
    label.SetFontSize(2.0f);
    // Draws the label and returns the number of lit pixels in the left and right halves. The split
    // at column 64 passes through the label's object at x = 0, so mirroring the text swaps the two
    // counts.
    auto inkBalance = [&] {
        camera.Render();
        engine::PixelBuffer p;
        target->ReadPixels(p);
        int left = 0, right = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 128; ++x)
                (x < 64 ? left : right) += p.GetPixel(x, y).r > 128 ? 1 : 0;
        return std::pair{left, right};
    };
    auto [left, right] = inkBalance();
    EXPECT_GT(left, 0);
    // Half a turn about y shows the camera the label's back.
    label.GetTransform().SetEulerAngles({0, 180, 0});
    auto [mirroredLeft, mirroredRight] = inkBalance();
    // Only the direction of the imbalance is compared: 300/200 at first calls for something like
    // 200/300 now. A label hidden from behind would give 0/0 and fail such a case, since neither
    // half would hold more.
    EXPECT_EQ(left > right, mirroredLeft < mirroredRight) << left << "/" << right << " vs " << mirroredLeft << "/" << mirroredRight;
}
