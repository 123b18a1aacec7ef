/*
 * Draws a projectile's flight into an offscreen texture and reads the pixels back to check that a
 * trail is visible in the spell's colour. A case needs offscreen rendering to start; if that
 * fails, the case is skipped, or fails when an environment variable demands a GPU. The expected
 * colour is read from the projectile's own core, so recolouring a spell needs no change here.
 */
#include "BulletWorld.h"

#include "engine/render/Camera.h"
#include "engine/render/CameraClearFlags.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PixelBuffer.h"
#include "engine/render/Renderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"

#include <gtest/gtest.h>

#include <cstdlib>

using gameplaytest::BulletWorld;

namespace
{
    constexpr float c_Frame = 1.0f / 60.0f;
    constexpr int c_Size = 160;

    class BulletTrail : public BulletWorld, public ::testing::WithParamInterface<std::string>
    {
    protected:
        // Runs after skipped and failed cases too, and before the base fixture is torn down, so
        // the render system is back in its null mode by then.
        ~BulletTrail() override { m_engine.GetSystem<engine::RenderSystem>().StartNull(); }
    };

    /// Brightness and closeness in hue (cosine of the angle between the two colours) of a pixel.
    float Hue(const engine::Color32& c, const engine::Color& spell)
    {
        // The cosine ignores length, so byte channels can be compared with a colour on another
        // scale. A black pixel gives 0 instead of a division by zero; the spell's colour must not
        // be black.
        const engine::Vector3 a(c.r, c.g, c.b);
        const engine::Vector3 b(spell.r, spell.g, spell.b);
        const float la = glm::length(a);
        return la > 0.0f ? glm::dot(a, b) / (la * glm::length(b)) : 0.0f;
    }
}

TEST_P(BulletTrail, TheTrailShowsTheSpellsColourAlongTheWayItFlew)
{
    std::string error;
    if (!m_engine.GetSystem<engine::RenderSystem>().StartOffscreen(error))
    {
        if (std::getenv("SPELLSLING_REQUIRE_GPU"))
            FAIL() << error;
        GTEST_SKIP() << "offscreen GL is not available here: " << error;
    }
    // The view looks along +z at a flight across it, 6 m away, against black.
    engine::GameObject* eye = GetScene().CreateGameObject("Eye");
    eye->GetTransform().SetPosition({0.0f, 1.0f, -1.0f});
    auto* camera = eye->AddComponent<engine::Camera>();
    camera->SetClearFlags(engine::CameraClearFlags::SolidColor);
    camera->SetBackgroundColor(engine::Color::Black());
    auto target = std::make_shared<engine::RenderTexture>(c_Size, c_Size);
    camera->SetTargetTexture(target);

    Bullet* bullet = Projectile(GetParam(), {-3.0f, 1.0f, 5.0f});
    ASSERT_NE(bullet, nullptr);
    const engine::Transform* core = bullet->GetTransform().Find("Core");
    ASSERT_NE(core, nullptr);
    const engine::Color spell = core->GetGameObject().GetComponent<engine::Renderer>()->EffectiveMaterial().GetColor();
    bullet->Fire({30.0f, 1.0f, 5.0f});
    // Six frames are 0.1 s, in which 50 m/s carries the projectile about 5 m, from x = -3 to about
    // 2.
    m_engine.RunFrames(6, c_Frame);
    const float reached = bullet->GetTransform().GetPosition().x;
    ASSERT_GT(reached, 1.0f) << "the projectile is still in flight, past the middle of the view";
    camera->Render();
    engine::PixelBuffer p;
    target->ReadPixels(p);

    // Every stretch of the way behind the projectile still shows a glow of the spell's colour.
    for (float x = -2.5f; x < reached - 0.5f; x += 0.75f)
    {
        const engine::Vector3 s = camera->WorldToScreenPoint({x, 1.0f, 5.0f}, c_Size, c_Size);
        // Takes the brightest of the 7 × 7 pixels around the projected point, so the trail may lie
        // up to three pixels off.
        engine::Color32 brightest{0, 0, 0, 0};
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
            {
                const engine::Color32 c = p.GetPixel(static_cast<int>(s.x) + dx, static_cast<int>(s.y) + dy);
                if (c.r + c.g + c.b > brightest.r + brightest.g + brightest.b)
                    brightest = c;
            }
        EXPECT_GT(brightest.r + brightest.g + brightest.b, 90) << GetParam() << ": no trail at x = " << x;
        // A cosine of 0.97 allows about 14 degrees between the two colours.
        EXPECT_GT(Hue(brightest, spell), 0.97f) << GetParam() << ": the trail at x = " << x << " is not the spell's colour";
    }
}

INSTANTIATE_TEST_SUITE_P(Spells, BulletTrail, ::testing::ValuesIn(gameplaytest::c_ProjectileIds),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 c = c == '-' ? '_' : c;
                             return name;
                         });
