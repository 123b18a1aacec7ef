/*
 * Tests four independent widgets: the safe-area fitter, the bouncing scale, the level gauge and
 * the instruction sign. Each has a fixture that builds its objects below the canvas; the tests
 * then change the screen, the time scale or the widget itself, run frames and read back anchors,
 * scale, fill or alpha. The expected numbers assume sixty frames per second, so 0.25 s is 15
 * frames. Bounce and sign run on game time and stand still at time scale zero, unlike the fades of
 * the views.
 */
#include "support/UiTestSupport.h"

#include "ui/Gauge.h"
#include "ui/InstructionSign.h"
#include "ui/SafeAreaRectTransform.h"
#include "ui/UIBouncingScale.h"

using engine::Rect;
using engine::Screen;
using engine::Vector2;
using uitest::SetFields;
using uitest::UiTest;
using namespace Vexa::UI;

namespace
{
    struct SafeAreaCase
    {
        const char* Name;
        int Width;
        int Height;
        Rect SafeArea;
        Vector2 AnchorMin;
        Vector2 AnchorMax;
    };

    // GoogleTest finds this overload through the namespace of its argument, so it has to stay
    // beside the struct. Without it, a failing case would be printed as raw bytes.
    void PrintTo(const SafeAreaCase& c, std::ostream* os) { *os << c.Name; }

    class SafeAreaTest : public UiTest, public ::testing::WithParamInterface<SafeAreaCase>
    {
    protected:
        /// A panel authored with its own anchors and a 20-unit inset, fitted by the component.
        SafeAreaRectTransform* AddPanel()
        {
            engine::GameObject* go = AddRect("SafeArea", m_canvasObject, Vector2(-40, -40));
            m_panel = go->GetComponent<engine::RectTransform>();
            // The anchors are set before the component is added and match no safe area used here,
            // so a test can tell fitted anchors from untouched ones.
            m_panel->SetAnchorMin(Vector2(0.1f, 0.1f));
            m_panel->SetAnchorMax(Vector2(0.9f, 0.9f));
            return go->AddComponent<SafeAreaRectTransform>();
        }

        engine::RectTransform* m_panel = nullptr;
    };

    struct FormatCase
    {
        int Level;
        const char* Text;
    };

    void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.Level; }

    class FormatLevelTest : public ::testing::TestWithParam<FormatCase>
    {
    };

    /// A gauge with its frame, bar and level labels.
    class GaugeTest : public UiTest
    {
    protected:
        GaugeTest()
        {
            engine::GameObject* go = AddRect("Gauge", m_canvasObject, Vector2(600, 60));
            // Kept inactive while the children are added, so the gauge first becomes active with
            // its bar and labels in place.
            go->SetActive(false);
            m_gauge = go->AddComponent<Gauge>();
            AddRect("frontGauge", go, Vector2(600, 60))->AddComponent<engine::Image>();
            m_bar = AddRect("contentGauge", go, Vector2(600, 60))->AddComponent<engine::Image>();
            m_bar->SetType(engine::ImageType::Filled);
            m_start = AddRect("startText", go, Vector2(100, 60), Vector2(-350, 0))->AddComponent<engine::Label>();
            m_goal = AddRect("goalText", go, Vector2(100, 60), Vector2(350, 0))->AddComponent<engine::Label>();
            go->SetActive(true);
        }

        Gauge* m_gauge = nullptr;
        engine::Image* m_bar = nullptr;
        engine::Label* m_start = nullptr;
        engine::Label* m_goal = nullptr;
    };

    /// A launch button that bounces.
    class BounceTest : public UiTest
    {
    protected:
        BounceTest()
        {
            engine::GameObject* go = AddRect("LaunchButton", m_canvasObject, Vector2(400, 150));
            go->SetActive(false);
            // A resting scale other than 1 shows that the bounce multiplies it: the peak is 2 *
            // 1.1 = 2.2, not 1.1. The object stays inactive so that a test can set the button's
            // flag before waking it.
            go->GetTransform().SetLocalScale(engine::Vector3(2.0f, 2.0f, 1.0f));
            go->AddComponent<engine::Image>();
            m_button = go->AddComponent<engine::Button>();
            m_bounce = go->AddComponent<UIBouncingScale>();
        }

        float ScaleX() const { return m_button->GetTransform().GetLocalScale().x; }

        /// The largest x scale seen over `frames` frames.
        float PeakOver(int frames)
        {
            // Starting from zero is enough because the scales measured here are positive.
            float peak = 0.0f;
            for (int i = 0; i < frames; ++i)
            {
                Frames(1);
                peak = std::max(peak, ScaleX());
            }
            return peak;
        }

        engine::Button* m_button = nullptr;
        UIBouncingScale* m_bounce = nullptr;
    };

    /// A sign with its UI group.
    class SignTest : public UiTest
    {
    protected:
        SignTest()
        {
            engine::GameObject* go = AddRect("Sign", m_canvasObject, Vector2(600, 200));
            m_group = go->AddComponent<engine::UIGroup>();
            m_sign = go->AddComponent<InstructionSign>();
        }

        InstructionSign* m_sign = nullptr;
        engine::UIGroup* m_group = nullptr;
    };
}

// ---- Safe area ---------------------------------------------------------------------------------

TEST_P(SafeAreaTest, AnchorsFollowTheSafeAreaBeforeTheFirstFrame)
{
    const SafeAreaCase& c = GetParam();
    Screen::SetSize(c.Width, c.Height);
    Screen::SetSafeArea(c.SafeArea);
    AddPanel();

    Frames(1);

    EXPECT_NEAR(m_panel->GetAnchorMin().x, c.AnchorMin.x, 1e-6f);
    EXPECT_NEAR(m_panel->GetAnchorMin().y, c.AnchorMin.y, 1e-6f);
    EXPECT_NEAR(m_panel->GetAnchorMax().x, c.AnchorMax.x, 1e-6f);
    EXPECT_NEAR(m_panel->GetAnchorMax().y, c.AnchorMax.y, 1e-6f);
    EXPECT_EQ(m_panel->GetSizeDelta(), Vector2(-40, -40)) << "offsets from the anchors stay as authored";
}

// A rectangle holds x, y, width and height in pixels. The lower anchor is the corner divided by
// the screen size, the upper one is corner plus extent divided by it. For LandscapeSideCutouts, x
// runs from 132/2340 to (132 + 2076)/2340 = 2208/2340, and y from 63/1080 to (63 + 1017)/1080 = 1.
INSTANTIATE_TEST_SUITE_P(
    Screens, SafeAreaTest,
    ::testing::Values(SafeAreaCase{"WholeScreen", 1080, 1920, {0, 0, 1080, 1920}, {0, 0}, {1, 1}},
                      SafeAreaCase{"NotchAndHomeBar", 1000, 2000, {0, 100, 1000, 1800}, {0, 0.05f}, {1, 0.95f}},
                      SafeAreaCase{"TallPhoneNotchOnly", 1080, 2340, {0, 0, 1080, 2220}, {0, 0}, {1, 2220.0f / 2340.0f}},
                      SafeAreaCase{"LandscapeSideCutouts", 2340, 1080, {132, 63, 2076, 1017},
                                   {132.0f / 2340.0f, 63.0f / 1080.0f}, {2208.0f / 2340.0f, 1.0f}}));

TEST_F(SafeAreaTest, SafeAreaThatChangesIsAppliedInTheNextFrame)
{
    SafeAreaRectTransform* fitter = AddPanel();
    Frames(1);
    EXPECT_EQ(m_panel->GetAnchorMax(), Vector2(1, 1));

    Screen::SetSafeArea(Rect(0, 0, 1080, 1820));
    Frames(1);

    EXPECT_NEAR(m_panel->GetAnchorMax().y, 1820.0f / 1920.0f, 1e-6f);
    EXPECT_EQ(fitter->LastSafeArea(), Rect(0, 0, 1080, 1820));
    EXPECT_EQ(fitter->LastOrientation(), engine::ScreenOrientation::Portrait);
}

TEST_F(SafeAreaTest, ZeroSizedScreenStoresTheAreaAndChangesNoAnchorsUntilSomethingChanges)
{
    // A width of zero would make the division for the anchors meaningless, so they stay as
    // authored. The area is still remembered, which keeps the fitter from trying again on each
    // frame.
    Screen::SetSize(0, 1920);
    Screen::SetSafeArea(Rect(0, 100, 1080, 1720));
    SafeAreaRectTransform* fitter = AddPanel();
    Frames(1);
    EXPECT_EQ(fitter->LastSafeArea(), Rect(0, 100, 1080, 1720));
    EXPECT_EQ(m_panel->GetAnchorMin(), Vector2(0.1f, 0.1f));

    // Nothing differs from what was stored: the same area is not tried again.
    m_panel->SetAnchorMin(Vector2(0.3f, 0.3f));
    Frames(1);
    EXPECT_EQ(m_panel->GetAnchorMin(), Vector2(0.3f, 0.3f));

    // Only the screen size changes here, and that alone triggers a new fit with the same area.
    Screen::SetSize(1080, 1920);
    Frames(1);
    EXPECT_NEAR(m_panel->GetAnchorMin().y, 100.0f / 1920.0f, 1e-6f);
}

TEST_F(SafeAreaTest, SafeAreaWithANegativeCornerLeavesTheAnchors)
{
    // Only the lower corner is out of range: the right edge is -20 + 1100 = 1080, exactly the
    // screen width. Both anchors are still left alone, so a fit is applied whole or not at all.
    Screen::SetSafeArea(Rect(-20, 0, 1100, 1920));
    AddPanel();

    Frames(1);

    EXPECT_EQ(m_panel->GetAnchorMin(), Vector2(0.1f, 0.1f));
    EXPECT_EQ(m_panel->GetAnchorMax(), Vector2(0.9f, 0.9f));
}

TEST_F(SafeAreaTest, OrientationChangeAloneRefitsThePanel)
{
    SafeAreaRectTransform* fitter = AddPanel();
    Frames(1);
    // A marker value that a refit overwrites; size and area stay the same, so only the orientation
    // can cause one.
    m_panel->SetAnchorMin(Vector2(0.3f, 0.3f));

    Screen::SetOrientation(engine::ScreenOrientation::PortraitUpsideDown);
    Frames(1);

    EXPECT_EQ(m_panel->GetAnchorMin(), Vector2(0, 0));
    EXPECT_EQ(fitter->LastOrientation(), engine::ScreenOrientation::PortraitUpsideDown);
}

// ---- Bounce ------------------------------------------------------------------------------------

TEST_F(BounceTest, CycleRestsHalfASecondThenGrowsToTheAmplitudeAndBack)
{
    Wake(*m_bounce);
    EXPECT_EQ(m_bounce->StartScale(), engine::Vector3(2.0f, 2.0f, 1.0f));

    // The rest lasts 30 frames and the first growing step falls in the frame that ends it. The
    // peak therefore comes at frame 44 and the return to rest at frame 59, which is 29 + 15 + 15.
    EXPECT_FLOAT_EQ(PeakOver(29), 2.0f) << "resting for the idle time";
    EXPECT_NEAR(PeakOver(15), 2.2f, 1e-4f) << "up to 1.1 times the resting scale in 0.25 s";
    Frames(15);
    EXPECT_NEAR(ScaleX(), 2.0f, 1e-4f) << "and back in another 0.25 s";
}

TEST_F(BounceTest, ControlRestsWhileItsButtonIsNotInteractableAndBouncesWhenItIsAgain)
{
    m_button->SetInteractable(false);
    Wake(*m_bounce);

    // 150 frames cover five rests of half a second, so a loop that ignored the flag would have
    // bounced by now.
    EXPECT_FLOAT_EQ(PeakOver(150), 2.0f);
    EXPECT_EQ(m_bounce->RunningRoutineCount("DoBounce"), 1) << "it keeps checking after every rest";

    // The flag is read before each rest, so the bounce comes after the rest in progress and the
    // next one.
    m_button->SetInteractable(true);
    // At most 30 frames of the current rest, 30 of the next and 15 of growth make 75, so 90 frames
    // include the peak.
    EXPECT_NEAR(PeakOver(90), 2.2f, 1e-3f);
}

TEST_F(BounceTest, DisablingStopsTheLoopAndEnablingStartsItFromTheRest)
{
    Wake(*m_bounce);
    // Frame 40 lies in the growing phase, so the loop is stopped with the scale above its resting
    // value.
    Frames(40);
    m_bounce->SetEnabled(false);
    EXPECT_EQ(m_bounce->RunningRoutineCount("DoBounce"), 0);
    Frames(60);

    m_bounce->SetEnabled(true);
    EXPECT_FLOAT_EQ(ScaleX(), 2.0f) << "back to the resting scale at once";
    EXPECT_FLOAT_EQ(PeakOver(29), 2.0f);
}

TEST_F(BounceTest, BounceStandsStillAtTimeScaleZero)
{
    Wake(*m_bounce);
    engine::Time::SetTimeScale(0.0f);

    EXPECT_FLOAT_EQ(PeakOver(120), 2.0f);
}

// ---- Gauge -------------------------------------------------------------------------------------

TEST_P(FormatLevelTest, PadsSingleCharactersWithAZero)
{
    EXPECT_EQ(Gauge::FormatLevel(GetParam().Level), GetParam().Text);
}

// Padding goes by the number of characters, not by the value: -5 already has two and stays as it
// is, while 0 becomes 00.
INSTANTIATE_TEST_SUITE_P(Levels, FormatLevelTest,
                         ::testing::Values(FormatCase{5, "05"}, FormatCase{10, "10"}, FormatCase{0, "00"},
                                           FormatCase{-5, "-5"}, FormatCase{123, "123"}, FormatCase{9, "09"}));

TEST_F(GaugeTest, StartsEmpty)
{
    EXPECT_EQ(m_gauge->CurrentValue(), 0.0f);
    EXPECT_EQ(m_bar->GetFillAmount(), 0.0f);
}

TEST_F(GaugeTest, ValueAboveOneMovesTheBarToOneOverTheFollowingFrames)
{
    // The target is clamped to 1. Each frame covers 15 % of what is left, so the bar stands at 1 -
    // 0.85^n after n frames: 0.15, then 0.2775, and within 0.0001 of full after 60.
    m_gauge->SetValue(1.5f, false);
    EXPECT_EQ(m_gauge->DestinationValue(), 1.0f);
    EXPECT_EQ(m_bar->GetFillAmount(), 0.0f);

    Frames(1);
    EXPECT_FLOAT_EQ(m_bar->GetFillAmount(), 0.15f) << "a share of the distance each frame";
    Frames(59);
    EXPECT_NEAR(m_bar->GetFillAmount(), 1.0f, 1e-4f) << "about 99.99 % in one second";
}

TEST_F(GaugeTest, InstantValueJumpsAndResetEmpties)
{
    m_gauge->SetValue(0.4f, true);
    EXPECT_FLOAT_EQ(m_bar->GetFillAmount(), 0.4f);
    m_gauge->SetValue(-1.0f, true);
    EXPECT_EQ(m_bar->GetFillAmount(), 0.0f);

    m_gauge->SetValue(0.8f, false);
    // The bar is now at about 0.31 and still moving. Reset has to clear the target as well as the
    // fill, or the bar would go on climbing towards 0.8.
    Frames(3);
    m_gauge->Reset();
    EXPECT_EQ(m_gauge->DestinationValue(), 0.0f);
    EXPECT_EQ(m_bar->GetFillAmount(), 0.0f);
}

TEST_F(GaugeTest, LevelLabelsShowThisLevelAndTheNext)
{
    // Level 9 is the edge case: the start label needs a zero in front, the goal label does not.
    m_gauge->SetLevel(9);

    EXPECT_EQ(m_start->GetText(), "09");
    EXPECT_EQ(m_goal->GetText(), "10");
}

TEST_F(GaugeTest, ColoursGoToTheFrameTheBarAndBothLabels)
{
    // Three different colours, so that mixed-up arguments would show.
    const engine::Color frame(0.1f, 0.1f, 0.1f);
    const engine::Color bar(0.9f, 0.6f, 0.1f);
    const engine::Color text(1.0f, 1.0f, 1.0f, 0.5f);

    m_gauge->SetColors(frame, bar, text);

    EXPECT_EQ(m_gauge->GetTransform().Find("frontGauge")->GetGameObject().GetComponent<engine::Image>()->GetColor(), frame);
    EXPECT_EQ(m_bar->GetColor(), bar);
    EXPECT_EQ(m_start->GetColor(), text);
    EXPECT_EQ(m_goal->GetColor(), text);
}

TEST_F(UiTest, GaugeWithoutLabelsSkipsThem)
{
    engine::GameObject* go = AddRect("Gauge", m_canvasObject, Vector2(600, 60));
    go->SetActive(false);
    auto* gauge = go->AddComponent<Gauge>();
    // Only the bar exists. The calls below must pass over the absent frame and labels and still
    // fill it.
    AddRect("contentGauge", go, Vector2(600, 60))->AddComponent<engine::Image>();
    go->SetActive(true);

    gauge->SetLevel(3);
    gauge->SetColors(engine::Color::Black(), engine::Color::White(), engine::Color::Black());
    gauge->SetValue(0.5f, true);

    EXPECT_EQ(go->GetTransform().Find("contentGauge")->GetGameObject().GetComponent<engine::Image>()->GetFillAmount(), 0.5f);
}

// ---- Sign --------------------------------------------------------------------------------------

TEST_F(SignTest, SignIsTransparentFromItsCreationAndFadesInOnGameTime)
{
    EXPECT_EQ(m_group->GetAlpha(), 0.0f);

    m_sign->Show();
    Frames(3);
    const float early = m_group->GetAlpha();
    // A fifth of the way through the 15-frame fade, a linear one would be at 0.2; the ease-out
    // gives 1 - 0.8^3 = 0.488.
    EXPECT_GT(early, 3.0f / 15.0f) << "cubic ease-out: quick at first";
    Frames(12);
    EXPECT_FLOAT_EQ(m_group->GetAlpha(), 1.0f);
}

TEST_F(SignTest, HideFadesOutAndThenHidesTheSign)
{
    m_sign->Show();
    Frames(15);

    m_sign->Hide();
    Frames(3);
    // The ease-in has lost only 0.2^3 = 0.008 by now, where a linear fade would be down to 0.8.
    EXPECT_GT(m_group->GetAlpha(), 0.9f) << "cubic ease-in: slow at first";
    Frames(12);
    EXPECT_EQ(m_group->GetAlpha(), 0.0f);
    EXPECT_FALSE(m_sign->GetGameObject().ActiveSelf());
}

TEST_F(SignTest, ShowDuringAHideStopsTheFadeWhereItIsAndNeverHides)
{
    m_sign->Show();
    Frames(15);
    m_sign->Hide();
    // Just past the middle of the fade-out, at about 0.85. Show must continue from there without a
    // jump, and the 30 frames after it would also expose a leftover hide that switched the object
    // off.
    Frames(8);
    const float stopped = m_group->GetAlpha();

    m_sign->Show();
    EXPECT_FLOAT_EQ(m_group->GetAlpha(), stopped);
    Frames(30);

    EXPECT_FLOAT_EQ(m_group->GetAlpha(), 1.0f);
    EXPECT_TRUE(m_sign->GetGameObject().ActiveSelf());
}

TEST_F(SignTest, SignFadeStandsStillAtTimeScaleZero)
{
    engine::Time::SetTimeScale(0.0f);
    m_sign->Show();
    Frames(30);

    EXPECT_EQ(m_group->GetAlpha(), 0.0f);
}
