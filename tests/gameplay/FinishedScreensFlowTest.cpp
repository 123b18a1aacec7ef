/*
 * Plays whole levels headless and checks what the screens show: the tap hint on early and later
 * levels, hit words against that hint, and the tally after a failure. Tests boot a level, launch
 * it, then step frames; the static helpers look up the live scene again on each call, so they need
 * a launched level and hold no state between calls. Waiting loops advance one frame at a time
 * under a frame cap, so a fade or state change that never comes ends in a failed check instead of
 * a hang.
 */
#include "gameplay/support/EndToEndFixture.h"

#include "engine/fx/TextLabel.h"
#include "engine/render/TextMeasure.h"
#include "engine/ui/Label.h"
#include "fx/HeadshotText.h"
#include "ui/InGameView.h"
#include "ui/FailedView.h"
#include "ui/InstructionSign.h"

#include <cmath>
#include <ostream>

using e2etest::EndToEndTest;

namespace
{
    /// The screens as a player meets them in a level played headless from the menu.
    class FinishedScreensFlowTest : public EndToEndTest
    {
    protected:
        static Vexa::UI::InGameView* InGame()
        {
            for (engine::GameObject* root : engine::Engine::Get().GetScene().Roots())
            {
                if (auto* view = root->GetComponentInChildren<Vexa::UI::InGameView>(true))
                    return view;
            }
            return nullptr;
        }

        // Reports an inactive sign as 0, so callers can treat hidden and fully faded alike. The
        // in-game view and its hint must already exist.
        static float HintAlpha()
        {
            const Vexa::UI::InstructionSign* hint = InGame()->TapHint();
            return hint->GetGameObject().ActiveInHierarchy() ? hint->GetComponent<engine::UIGroup>()->GetAlpha() : 0.0f;
        }

        /// Where a hit word's tilted box lies on screen, in pixels.
        static engine::Rect WordBox(const HeadshotText& word)
        {
            const engine::TextLabel& label = *word.GetComponent<engine::TextLabel>();
            const engine::Camera& camera = *engine::Camera::Main();
            const engine::Vector3 p = word.GetTransform().GetPosition();
            // Projecting points half a font size above and below the centre along the camera's up
            // axis gives the text height in pixels at the word's own distance, so far words get
            // smaller boxes.
            const engine::Vector3 up = camera.GetTransform().Up() * (label.GetFontSize() * 0.5f);
            const engine::Vector3 c = camera.WorldToScreenPoint(p);
            const float h = std::fabs(camera.WorldToScreenPoint(p + up).y - camera.WorldToScreenPoint(p - up).y);
            const float ring = label.GetOutlineWidth() * h;
            const float w = engine::TextMeasure::Width(label.GetText(), h, engine::FontFace::Display) + 2.0f * ring;
            // The tilt (at most 10 degrees) widens the box it needs.
            const float tilt = std::sin(10.0f * engine::math::c_Deg2Rad);
            // The box around a tilted rectangle grows on each axis by the other side times the
            // sine of the tilt. With h = 40, ring = 4 and w = 200, the sine of about 0.174 gives
            // halfW of about 103.5 and halfH of about 41.4.
            const float halfW = 0.5f * (w + h * tilt), halfH = 0.5f * (h + 2.0f * ring + w * tilt);
            return engine::Rect(c.x - halfW, c.y - halfH, 2.0f * halfW, 2.0f * halfH);
        }

        static bool Overlap(const engine::Rect& a, const engine::Rect& b)
        {
            // Strict comparisons mean boxes that only touch do not overlap: x 0 to 10 against x 10
            // to 20 gives false.
            return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
        }

        // Sums over all the level's zones, not just the one being played.
        static int LevelEnemies()
        {
            int total = 0;
            for (const auto& zone : Levels().Zones())
                total += static_cast<int>(zone->Enemies().size());
            return total;
        }
    };
}

TEST_F(FinishedScreensFlowTest, FirstLevelShowsTheTapHintUntilTheFirstThrow)
{
    Boot(1);
    Launch();
    Frames(60);
    ASSERT_NE(InGame(), nullptr);
    ASSERT_NE(InGame()->TapHint(), nullptr);
    EXPECT_FLOAT_EQ(HintAlpha(), 1.0f) << "shown on the first level";

    Frames(120);
    EXPECT_FLOAT_EQ(HintAlpha(), 1.0f) << "it waits for the player";
    Tap(AimAt(*Target()));
    // The sign fades on game time, which a lethal hit slows down for a moment.
    for (int i = 0; i < 300 && InGame()->TapHint()->GetGameObject().ActiveSelf(); ++i)
        Frames(1);
    // The loop above also ends at its 300-frame cap, so this tells a finished fade from a timeout.
    EXPECT_FALSE(InGame()->TapHint()->GetGameObject().ActiveSelf()) << "faded out and hidden after the throw";
}

namespace
{
    struct HintCase
    {
        const char* Name;
        /// How long the first zone's enemies walk before the first throw. [Units: frames]
        int Walk;
        // GoogleTest prints the parameter through this operator, so reports show the case's name
        // instead of raw bytes.
        friend std::ostream& operator<<(std::ostream& out, const HintCase& c) { return out << c.Name; }
    };

    class HitWordOverHint : public FinishedScreensFlowTest, public ::testing::WithParamInterface<HintCase>
    {
    };
}

TEST_P(HitWordOverHint, TheFirstHitWordIsNeverCoveredByTheFadingTapHint)
{
    Boot(1);
    Launch();
    Frames(GetParam().Walk);
    ASSERT_NE(Target(), nullptr);
    // The sign must still be almost opaque before the throw, or the overlap check would have
    // nothing to test.
    ASSERT_GT(HintAlpha(), 0.9f);
    Tap(AimAt(*Target()));
    bool seen = false;
    for (int i = 0; i < 300 && InGame()->TapHint()->GetGameObject().ActiveSelf(); ++i)
    {
        // Read before the frame advances, so a word that appears in the very frame the sign
        // vanishes still counts as having come in time.
        const bool signShowing = HintAlpha() > 0.05f;
        Frames(1);
        for (const HeadshotText* word : engine::Engine::Get().GetScene().FindObjectsOfType<HeadshotText>())
        {
            const engine::TextLabel& label = *word->GetComponent<engine::TextLabel>();
            if (label.GetAlpha() < 0.05f || label.GetText().empty())
                continue;
            if (!seen)
            {
                seen = true;
                // The word came while the sign was still fading: the moment this is about.
                ASSERT_TRUE(signShowing) << "the sign had gone before the first word came";
            }
            // The alpha is read again because the sign may have faded out during the frame just
            // run; covering a word then does no harm.
            if (HintAlpha() < 0.05f)
                continue;
            const engine::Rect sign = InGame()->TapHint()->GetComponent<engine::RectTransform>()->GetScreenRect();
            const engine::Rect box = WordBox(*word);
            EXPECT_FALSE(Overlap(sign, box)) << "\"" << label.GetText() << "\" at " << box.x << "," << box.y << " "
                                            << box.width << "x" << box.height << " under the sign at " << sign.x << ","
                                            << sign.y << " " << sign.width << "x" << sign.height << ", alpha "
                                            << HintAlpha();
        }
    }
    // Without this, a run in which no word ever appeared would pass with no box compared.
    EXPECT_TRUE(seen) << "no word came while the sign was up";
}

// Far off, just after the start, the word pops up in the middle of the screen, where the sign is;
// close by, high up.
INSTANTIATE_TEST_SUITE_P(Distances, HitWordOverHint,
                         ::testing::Values(HintCase{"Far", 60}, HintCase{"Halfway", 200}, HintCase{"Near", 360}),
                         [](const ::testing::TestParamInfo<HintCase>& info) { return std::string(info.param.Name); });

TEST_F(FinishedScreensFlowTest, LaterLevelsShowNoTapHint)
{
    Boot(3);
    Launch();
    Frames(60);
    ASSERT_NE(InGame(), nullptr);
    EXPECT_FALSE(InGame()->TapHint()->GetGameObject().ActiveSelf());
}

TEST_F(FinishedScreensFlowTest, FailureSaysHowManyOfTheLevelsEnemiesFell)
{
    Boot(1);
    Launch();
    ASSERT_EQ(State(), "game");
    // Two of the first zone's enemies fall; the rest walk on and overrun the player.
    int killed = 0;
    for (const auto& enemy : Levels().Zones()[0]->Enemies())
    {
        // Empty references and enemies already at zero health are passed over, so the count holds
        // only living ones. The text expected at the end has a fixed 2, so the first zone needs at
        // least two.
        if (killed < 2 && enemy && enemy->CurrentHealth() > 0)
        {
            enemy->Hit(false, nullptr, true, false);
            ++killed;
        }
    }
    for (int i = 0; i < 3600 && State() == "game"; ++i)
        Frames(1);
    // Stops the test here on a timeout, before the failure screen is looked up and dereferenced.
    ASSERT_EQ(State(), "failed");
    Frames(60);

    // The label is found by its object path, so renaming either object in the view breaks this
    // lookup.
    auto* details = engine::FindObjectOfType<Vexa::UI::FailedView>()
                        ->GetTransform()
                        .Find("TextBackground/Details")
                        ->GetGameObject()
                        .GetComponent<engine::Label>();
    EXPECT_EQ(details->GetText(), "Enemies defeated: 2 of " + std::to_string(LevelEnemies()));
}
