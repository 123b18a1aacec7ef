// What each spell does to an enemy, as a player sees it: an enemy of the game's content drawn
// through the game's renderer under each of the game's skies, alive and then struck by a spell,
// the two pictures compared where the enemy is.

#include "EnemyTestSupport.h"

#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraClearFlags.h"
#include "engine/render/Light.h"
#include "engine/render/PixelBuffer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/SkyMaterial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>

using engine::Vector3;

namespace
{
    constexpr int c_Width = 270;
    constexpr int c_Height = 480;

    /// A box of pixels on the picture, bottom-left origin.
    struct PixelBox
    {
        int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    };

    using PixelTest = std::function<bool(const engine::Color32&)>;

    /// Fire: bright red and yellow with hardly any blue (the warm skin has far more).
    bool IsFlame(const engine::Color32& c) { return c.r > 200 && c.g * 4 > c.r && c.b * 10 < c.r * 3; }
    /// The whirlwind's mint: green well above red, blue close behind green.
    bool IsMint(const engine::Color32& c) { return c.g > 150 && c.g > c.r + 60 && c.b > c.r + 30 && c.b + 60 > c.g; }
    /// Ice: bright, blue above green above red, and far above red.
    bool IsIce(const engine::Color32& c) { return c.b > 170 && c.b >= c.g && c.g > c.r && c.b > c.r + 70; }
    /// Frost: near white, a touch blue.
    bool IsGlint(const engine::Color32& c) { return c.r > 200 && c.g > 225 && c.b > 235; }
    /// Charcoal: dark in every channel.
    bool IsCharred(const engine::Color32& c) { return std::max({c.r, c.g, c.b}) < 90; }
    /// How far apart the brightest and the dimmest channel are.
    float Chroma(const Vector3& c) { return std::max({c.x, c.y, c.z}) - std::min({c.x, c.y, c.z}); }

    enum class Spell
    {
        Whirlwind,
        Stone,
        Ice,
        Fire,
    };

    class SpellStage : public enemytest::EnemyTest
    {
    protected:
        ~SpellStage() override { m_engine.GetSystem<engine::RenderSystem>().StartNull(); }

        /// The level with the first zone's two enemies standing, under the sky of the case, a sun and
        /// the player's eye looking at them; false when this machine cannot draw.
        bool Stage(const std::string& skyName)
        {
            std::string error;
            if (!m_engine.GetSystem<engine::RenderSystem>().StartOffscreen(error))
            {
                if (std::getenv("SPELLSLING_REQUIRE_GPU"))
                    ADD_FAILURE() << error;
                m_skipped = error;
                return false;
            }
            BuildLevel();
            auto sky = std::dynamic_pointer_cast<engine::SkyMaterial>(
                m_content.LoadAsset("materials/" + skyName, error));
            EXPECT_NE(sky, nullptr) << error;
            engine::RenderSettings::SetSkybox(sky);
            engine::GameObject* sun = Scene().CreateGameObject("Sun");
            sun->GetTransform().SetEulerAngles({50.0f, -30.0f, 0.0f});
            sun->AddComponent<engine::Light>();
            engine::GameObject* eye = Scene().CreateGameObject("Eye");
            eye->GetTransform().SetPosition({ZoneCentreX(0) - c_SpawnX, 1.5f, c_SpawnZ - 6.0f});
            eye->GetTransform().SetEulerAngles({6.0f, 0.0f, 0.0f});
            m_camera = eye->AddComponent<engine::Camera>();
            m_camera->SetClearFlags(engine::CameraClearFlags::Skybox);
            m_target = std::make_shared<engine::RenderTexture>(c_Width, c_Height);
            m_camera->SetTargetTexture(m_target);
            return true;
        }

        /// The enemy struck: the left one, in the middle of the view.
        Enemy& Struck() { return EnemyOnSide(0, -1); }

        /// The enemy struck on the chest by `spell`, as the projectile strikes, and `seconds` of
        /// game time later.
        void Cast(Enemy& enemy, Spell spell, double seconds)
        {
            enemy.Hit(false, Part(enemy, "Chest"), true, spell != Spell::Fire);
            switch (spell)
            {
            case Spell::Whirlwind: enemy.Float(); break;
            case Spell::Stone: enemy.Petrify(false); break;
            case Spell::Ice: enemy.Petrify(true); break;
            case Spell::Fire: enemy.Incinerate(); break;
            }
            GameSeconds(seconds);
        }

        engine::PixelBuffer Draw()
        {
            m_camera->Render();
            engine::PixelBuffer p;
            m_target->ReadPixels(p);
            return p;
        }

        /// The box on the picture around the enemy's body parts, `margin` metres wider on every side.
        PixelBox Around(Enemy& enemy, float margin) const
        {
            float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
            for (const char* bone : {"Head", "Chest", "Hips"})
            {
                engine::Rigidbody* body = Part(enemy, bone);
                if (!body)
                    continue;
                const Vector3 at = body->GetTransform().GetPosition();
                for (const Vector3& corner : {at + Vector3(-margin, -margin, 0), at + Vector3(margin, margin, 0)})
                {
                    const Vector3 s = m_camera->WorldToScreenPoint(corner, c_Width, c_Height);
                    x0 = std::min(x0, s.x);
                    x1 = std::max(x1, s.x);
                    y0 = std::min(y0, s.y);
                    y1 = std::max(y1, s.y);
                }
            }
            auto clampX = [](float v) { return std::clamp(static_cast<int>(v), 0, c_Width - 1); };
            auto clampY = [](float v) { return std::clamp(static_cast<int>(v), 0, c_Height - 1); };
            return {clampX(x0), clampY(y0), clampX(x1), clampY(y1)};
        }

        /// A few pixels around where body part `bone` is on the picture.
        PixelBox Patch(Enemy& enemy, const char* bone) const
        {
            engine::Rigidbody* body = Part(enemy, bone);
            EXPECT_NE(body, nullptr) << bone;
            const Vector3 s = body ? m_camera->WorldToScreenPoint(body->GetTransform().GetPosition(), c_Width, c_Height)
                                   : Vector3(0.0f);
            const int x = static_cast<int>(s.x), y = static_cast<int>(s.y);
            return {std::max(0, x - 2), std::max(0, y - 3), std::min(c_Width - 1, x + 2), std::min(c_Height - 1, y + 3)};
        }

        /// The mean colour over the box (0..255 per channel).
        static Vector3 Mean(const engine::PixelBuffer& p, const PixelBox& box)
        {
            Vector3 sum(0.0f);
            int n = 0;
            for (int y = box.Y0; y <= box.Y1; ++y)
                for (int x = box.X0; x <= box.X1; ++x)
                {
                    const engine::Color32 c = p.GetPixel(x, y);
                    sum += Vector3(c.r, c.g, c.b);
                    ++n;
                }
            return n > 0 ? sum / static_cast<float>(n) : sum;
        }

        /// How many pixels of the box pass `test`.
        static int Count(const engine::PixelBuffer& p, const PixelBox& box, const PixelTest& test)
        {
            int n = 0;
            for (int y = box.Y0; y <= box.Y1; ++y)
                for (int x = box.X0; x <= box.X1; ++x)
                    n += test(p.GetPixel(x, y)) ? 1 : 0;
            return n;
        }

        engine::Camera* m_camera = nullptr;
        std::shared_ptr<engine::RenderTexture> m_target;
        std::string m_skipped;
    };

#define STAGE_OR_SKIP(sky)                                                                                             \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!Stage(sky))                                                                                               \
            GTEST_SKIP() << "offscreen GL is not available here: " << m_skipped;                                       \
    } while (0)

    std::string Underscored(std::string name)
    {
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    }

    const auto c_Skies = ::testing::Values("sky-day", "sky-dusk", "sky-night", "sky-mint");

    class SpellLook : public SpellStage, public ::testing::WithParamInterface<const char*>
    {
    };

    /// A spell that shows in a colour of its own around the body it struck.
    struct ColourCase
    {
        const char* Name;
        Spell Cast;
        /// How long after the strike. [Units: s]
        double Seconds;
        /// Metres around the body parts where the colour shows.
        float Reach;
        bool (*Shows)(const engine::Color32&);
        /// How many more pixels of that colour there are than before, at least.
        int Pixels;
    };

    class SpellColour : public SpellStage, public ::testing::WithParamInterface<std::tuple<const char*, ColourCase>>
    {
    };
}

TEST_P(SpellLook, AFrozenEnemyTurnsIcyBlueAndGlintsWithFrost)
{
    STAGE_OR_SKIP(GetParam());
    Enemy& enemy = Struck();
    const engine::PixelBuffer alive = Draw();
    Cast(enemy, Spell::Ice, 0.2);
    const engine::PixelBuffer frozen = Draw();
    const Vector3 before = Mean(alive, Patch(enemy, "Chest"));
    const Vector3 after = Mean(frozen, Patch(enemy, "Chest"));
    // Far from the living skin, the blue one too.
    EXPECT_GT(glm::length(after - before), 70.0f)
        << "frozen " << after.x << "," << after.y << "," << after.z << " living " << before.x << "," << before.y << ","
        << before.z;
    // Bright ice and frost glints on and around the body.
    const PixelBox around = Around(enemy, 0.5f);
    EXPECT_GT(Count(frozen, around, IsIce) - Count(alive, around, IsIce), 150);
    EXPECT_GT(Count(frozen, around, IsGlint) - Count(alive, around, IsGlint), 60);
}

TEST_P(SpellLook, AStoneEnemyIsGrey)
{
    STAGE_OR_SKIP(GetParam());
    Enemy& enemy = Struck();
    const engine::PixelBuffer alive = Draw();
    const PixelBox standing = Patch(enemy, "Chest");
    Cast(enemy, Spell::Stone, 0.2);
    const engine::PixelBuffer stone = Draw();
    const Vector3 skin = Mean(alive, standing);
    const Vector3 c = Mean(stone, Patch(enemy, "Chest"));
    const float brightness = (c.x + c.y + c.z) / 3.0f;
    // Grey: a small share of the living skin's colour, neither black nor white.
    EXPECT_LT(Chroma(c), 40.0f) << c.x << "," << c.y << "," << c.z;
    EXPECT_LT(Chroma(c), 0.4f * Chroma(skin)) << c.x << "," << c.y << "," << c.z << " skin " << skin.x << "," << skin.y
                                              << "," << skin.z;
    EXPECT_GT(brightness, 70.0f) << c.x << "," << c.y << "," << c.z;
    EXPECT_LT(brightness, 210.0f) << c.x << "," << c.y << "," << c.z;
}

TEST_P(SpellLook, ABurningEnemyIsCharred)
{
    STAGE_OR_SKIP(GetParam());
    Enemy& enemy = Struck();
    const engine::PixelBuffer alive = Draw();
    Cast(enemy, Spell::Fire, 0.3);
    const engine::PixelBuffer burning = Draw();
    // The body itself has gone dark as charcoal where the living one was warm and bright.
    const PixelBox body = Around(enemy, 0.25f);
    EXPECT_GT(Count(burning, body, IsCharred) - Count(alive, body, IsCharred), 250);
}

TEST_P(SpellColour, TheSpellsColourShowsAroundTheBody)
{
    const auto& [sky, c] = GetParam();
    STAGE_OR_SKIP(sky);
    Enemy& enemy = Struck();
    // Where the body stood, and where it is now (it falls, runs or rises).
    const PixelBox stood = Around(enemy, c.Reach);
    const engine::PixelBuffer alive = Draw();
    Cast(enemy, c.Cast, c.Seconds);
    const engine::PixelBuffer struck = Draw();
    for (const PixelBox& box : {stood, Around(enemy, c.Reach)})
        EXPECT_GT(Count(struck, box, c.Shows) - Count(alive, box, c.Shows), c.Pixels) << sky << ", " << c.Name;
}

INSTANTIATE_TEST_SUITE_P(Skies, SpellLook, c_Skies, [](const auto& info) { return Underscored(info.param); });

INSTANTIATE_TEST_SUITE_P(
    Skies, SpellColour,
    ::testing::Combine(c_Skies,
                       ::testing::Values(
                           // The frozen body shatters half a second after the spell: splinters of ice fly.
                           ColourCase{"IceShards", Spell::Ice, 0.62, 1.2f, IsIce, 100},
                           // Flames on the burning body and where it caught fire.
                           ColourCase{"Flames", Spell::Fire, 0.3, 0.6f, IsFlame, 200},
                           // The whirlwind's mint swirls round the lifted body.
                           ColourCase{"Swirl", Spell::Whirlwind, 0.6, 0.8f, IsMint, 400})),
    [](const auto& info) {
        return Underscored(std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).Name);
    });
