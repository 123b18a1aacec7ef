/*
 * Checks where the canvas puts its rectangles on screen and what it then lists for drawing. Tests
 * build objects with the fixture's helpers, run the layout directly or by ticking the engine, and
 * compare screen rectangles, scale factors or draw commands with figures worked out by hand.
 * Coordinates start at the bottom left with y pointing up, and the reference screen is 1080 x
 * 1920. Anything changed after a layout shows only once the layout has run again.
 */
#include "CanvasTestSupport.h"

#include <cmath>

using canvastest::CanvasTest;
using canvastest::ExpectRect;
using engine::Rect;
using engine::RectTransform;
using engine::Vector2;

namespace
{
    struct ScaleCase
    {
        const char* Name;
        int Width;
        int Height;
        // 0 follows the width ratio and 1 the height ratio; the Expand cases vary it to show that
        // it has no effect there.
        float Match;
        float Expected;
        // Has a default so that cases for the usual mode can leave it out.
        engine::CanvasScaleMode Mode = engine::CanvasScaleMode::MatchWidthOrHeight;
    };

    // The test library finds this by argument type and prints the case's name on failure instead
    // of its raw bytes.
    void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.Name; }

    class CanvasScaleTest : public ::testing::TestWithParam<ScaleCase>
    {
    };

    struct AnchorCase
    {
        const char* Name;
        Vector2 AnchorMin;
        Vector2 AnchorMax;
        Vector2 Pivot;
        // Measured from the anchor point to the pivot, in canvas units.
        Vector2 AnchoredPosition;
        Vector2 SizeDelta;
        Rect Expected; // on a 1080 x 1920 screen, inside a parent that covers it
    };

    void PrintTo(const AnchorCase& c, std::ostream* os) { *os << c.Name; }

    // The canvas fixture is already a test class, so only the parameter interface is added;
    // TestWithParam would bring in a second test base.
    class RectLayoutTest : public CanvasTest, public ::testing::WithParamInterface<AnchorCase>
    {
    };
}

TEST_P(CanvasScaleTest, ScaleFactorFollowsTheModeAndTheScreenRatios)
{
    engine::Engine engine;
    engine::Canvas* canvas = engine.GetScene().CreateGameObject("Canvas")->AddComponent<engine::Canvas>();
    canvas->SetMatchWidthOrHeight(GetParam().Match);
    canvas->SetScaleMode(GetParam().Mode);
    // The size is passed in, so the cases need not change the global screen size.
    EXPECT_NEAR(canvas->ScaleFactorFor(GetParam().Width, GetParam().Height), GetParam().Expected, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, CanvasScaleTest,
    ::testing::Values(ScaleCase{"ReferenceScreen", 1080, 1920, 0.0f, 1.0f},
                      ScaleCase{"HalfSizeScreen", 540, 960, 0.0f, 0.5f},
                      ScaleCase{"TallPhoneMatchesWidth", 1080, 2340, 0.0f, 1.0f},
                      ScaleCase{"TallPhoneMatchingHeight", 1080, 2340, 1.0f, 2340.0f / 1920.0f},
                      ScaleCase{"TabletHalfwayIsGeometricMean", 1536, 2048, 0.5f,
                                std::sqrt((1536.0f / 1080.0f) * (2048.0f / 1920.0f))},
                      ScaleCase{"EmptyScreenKeepsOne", 0, 0, 0.0f, 1.0f},
                      // Expand: the shorter side (against the reference) decides, whatever the match.
                      ScaleCase{"ExpandOnTheReferenceScreen", 1080, 1920, 1.0f, 1.0f, engine::CanvasScaleMode::Expand},
                      ScaleCase{"ExpandOnAWideWindowFollowsTheHeight", 1920, 1080, 0.0f, 1080.0f / 1920.0f,
                                engine::CanvasScaleMode::Expand},
                      ScaleCase{"ExpandOnATallPhoneFollowsTheWidth", 1170, 2532, 1.0f, 1170.0f / 1080.0f,
                                engine::CanvasScaleMode::Expand},
                      ScaleCase{"ExpandOnAnEmptyScreenKeepsOne", 0, 720, 0.0f, 1.0f, engine::CanvasScaleMode::Expand}));

TEST_P(RectLayoutTest, AnchorsPivotAndOffsetsPlaceTheRectangleInScreenPixels)
{
    const AnchorCase& c = GetParam();
    // The size given here does not matter, as each layout property is overwritten below.
    engine::GameObject* go = AddRect("Panel", nullptr, Vector2(0.0f));
    auto* rt = go->GetComponent<RectTransform>();
    rt->SetAnchorMin(c.AnchorMin);
    rt->SetAnchorMax(c.AnchorMax);
    rt->SetPivot(c.Pivot);
    rt->SetAnchoredPosition(c.AnchoredPosition);
    rt->SetSizeDelta(c.SizeDelta);

    // No frame is ticked in this test, so the layout has to be run by hand before the rectangle is
    // read.
    Ui().UpdateLayout();

    ExpectRect(rt->GetScreenRect(), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Anchors, RectLayoutTest,
    ::testing::Values(
        AnchorCase{"StretchCoversTheParent", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 1080, 1920}},
        AnchorCase{"StretchWithNegativeSizeDeltaIsInset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-100, -200}, {50, 100, 980, 1720}},
        AnchorCase{"CentredFixedSize", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {440, 910, 200, 100}},
        AnchorCase{"TopRightCornerWithPivotAtTopRight", {1, 1}, {1, 1}, {1, 1}, {-20, -30}, {100, 50}, {960, 1840, 100, 50}},
        AnchorCase{"BottomLeftCornerPivotAtCentre", {0, 0}, {0, 0}, {0.5f, 0.5f}, {100, 100}, {100, 100}, {50, 50, 100, 100}},
        AnchorCase{"TopBandStretchedAcross", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 300}, {0, 1620, 1080, 300}},
        AnchorCase{"SafeAreaAnchorsKeepOffsets", {0, 0.05f}, {1, 0.95f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 96, 1080, 1728}}));

TEST_F(CanvasTest, ChildRectanglesAreLaidOutInsideTheirParent)
{
    engine::GameObject* parent = AddRect("Parent", nullptr, Vector2(400, 400), Vector2(100, 0));
    engine::GameObject* child = AddRect("Child", parent, Vector2(0.0f));
    auto* rt = child->GetComponent<RectTransform>();
    rt->SetAnchorMin(Vector2(0.5f, 0.0f));
    rt->SetAnchorMax(Vector2(1.0f, 0.5f));
    rt->SetSizeDelta(Vector2(0.0f));

    Ui().UpdateLayout();

    // Parent spans x 440..840, y 760..1160; the child its lower right quarter.
    ExpectRect(rt->GetScreenRect(), Rect(640, 760, 200, 200));
    // The world position of a UI object is its pivot in screen pixels.
    EXPECT_NEAR(child->GetTransform().GetPosition().x, 740.0f, 0.01f);
    EXPECT_NEAR(child->GetTransform().GetPosition().y, 860.0f, 0.01f);
}

TEST_F(CanvasTest, LocalScaleGrowsTheRectangleAboutItsPivot)
{
    engine::GameObject* go = AddRect("Button", nullptr, Vector2(200, 100));
    go->GetTransform().SetLocalScale(engine::Vector3(1.1f, 1.1f, 1.0f));

    Ui().UpdateLayout();

    // The pivot is the centre, (540, 960), and stays put. The size grows to 220 x 110, so the
    // corner moves out by 10 and 5.
    ExpectRect(go->GetComponent<RectTransform>()->GetScreenRect(), Rect(430, 905, 220, 110));
}

TEST_F(CanvasTest, SmallerScreenScalesTheWholeLayoutByTheCanvasFactor)
{
    engine::Screen::SetSize(540, 960);
    engine::GameObject* go = AddRect("Panel", nullptr, Vector2(200, 100), Vector2(100, 0));

    Ui().UpdateLayout();

    EXPECT_FLOAT_EQ(m_canvas->GetScaleFactor(), 0.5f);
    // Offset and size are both halved: the centre is at 270 + 50 = 320 across and 480 up, and a
    // 100 x 50 rectangle around it starts at (270, 455).
    ExpectRect(go->GetComponent<RectTransform>()->GetScreenRect(), Rect(270, 455, 100, 50));
}

TEST_F(CanvasTest, TallScreenGivesTheCanvasMoreHeightAtTheSameWidth)
{
    engine::Screen::SetSize(1080, 2340);
    engine::GameObject* go = AddRect("TopBar", nullptr, Vector2(0.0f));
    auto* rt = go->GetComponent<RectTransform>();
    rt->SetAnchorMin(Vector2(0, 1));
    rt->SetAnchorMax(Vector2(1, 1));
    rt->SetPivot(Vector2(0.5f, 1.0f));
    rt->SetSizeDelta(Vector2(0, 200));

    Ui().UpdateLayout();

    // The width is unchanged, so the factor stays 1 and the additional height goes to the canvas.
    // The bar hangs from the top edge: 2340 - 200 = 2140.
    ExpectRect(rt->GetScreenRect(), Rect(0, 2140, 1080, 200));
    // The canvas's own rectangle is measured from its centre pivot, hence the negative corner.
    ExpectRect(m_canvas->GetRectTransform()->GetRect(), Rect(-540, -1170, 1080, 2340));
}

TEST_F(CanvasTest, LayoutRunsEveryFrameAfterTheCameras)
{
    engine::GameObject* go = AddRect("Panel", nullptr, Vector2(100, 100));
    m_engine.Tick(1.0f / 60.0f);
    // Moved after one complete frame, so only a layout that runs again in the next tick can show
    // the new place: 540 + 200 - 50 = 690.
    go->GetComponent<RectTransform>()->SetAnchoredPosition(Vector2(200, 0));
    m_engine.Tick(1.0f / 60.0f);

    ExpectRect(go->GetComponent<RectTransform>()->GetScreenRect(), Rect(690, 910, 100, 100));
}

TEST_F(CanvasTest, GroupsMultiplyTheirAlphaIntoWhatTheSubtreeDraws)
{
    engine::GameObject* outer = AddRect("Outer", nullptr, Vector2(500, 500));
    outer->AddComponent<engine::UIGroup>()->SetAlpha(0.5f);
    engine::GameObject* inner = AddRect("Inner", outer, Vector2(300, 300));
    inner->AddComponent<engine::UIGroup>()->SetAlpha(0.5f);
    engine::Image* image = inner->AddComponent<engine::Image>();
    image->SetColor(engine::Color(1, 0, 0, 0.8f));

    Ui().UpdateLayout();

    ASSERT_EQ(Ui().DrawList().size(), 1u);
    // 0.5 × 0.5 from the two groups times the image's own 0.8. AlphaAt below leaves the image's
    // colour out and gives 0.25.
    EXPECT_FLOAT_EQ(Ui().DrawList()[0].Tint.a, 0.2f);
    EXPECT_FLOAT_EQ(engine::UIGroup::AlphaAt(image->GetGameObject()), 0.25f);
}

TEST_F(CanvasTest, GroupThatIgnoresParentsStartsAFreshChain)
{
    engine::GameObject* outer = AddRect("Outer", nullptr, Vector2(500, 500));
    auto* outerGroup = outer->AddComponent<engine::UIGroup>();
    // With alpha zero and interaction off, the inner image would be neither drawn nor usable if
    // any of this reached it.
    outerGroup->SetAlpha(0.0f);
    outerGroup->SetInteractable(false);
    engine::GameObject* inner = AddRect("Inner", outer, Vector2(300, 300));
    inner->AddComponent<engine::UIGroup>()->SetIgnoreParentGroups(true);
    inner->AddComponent<engine::Image>();

    Ui().UpdateLayout();

    ASSERT_EQ(Ui().DrawList().size(), 1u);
    EXPECT_FLOAT_EQ(Ui().DrawList()[0].Tint.a, 1.0f);
    EXPECT_TRUE(engine::UIGroup::InteractableAt(*inner));
}

TEST_F(CanvasTest, InvisibleAndHiddenGraphicsAreNotDrawn)
{
    // Each of these three is left out for a different reason: a fully transparent colour, an
    // inactive object and a fill of nothing. The label is the one command left.
    AddImage("Transparent", nullptr, Vector2(100, 100))->SetColor(engine::Color(1, 1, 1, 0));
    AddImage("Hidden", nullptr, Vector2(100, 100))->GetGameObject().SetActive(false);
    engine::Image* empty = AddImage("EmptyFill", nullptr, Vector2(100, 100));
    empty->SetType(engine::ImageType::Filled);
    empty->SetFillAmount(0.0f);
    engine::Label* label = AddRect("Label", nullptr, Vector2(300, 100))->AddComponent<engine::Label>();
    label->SetText("Level 3");
    label->SetFontSize(50.0f);

    engine::Screen::SetSize(540, 960);
    Ui().UpdateLayout();

    ASSERT_EQ(Ui().DrawList().size(), 1u);
    const engine::UIDrawCommand& cmd = Ui().DrawList()[0];
    EXPECT_EQ(cmd.Type, engine::UIDrawCommand::Kind::Text);
    EXPECT_EQ(*cmd.Text, "Level 3");
    // The half-size screen gives a factor of 0.5, so 50 becomes 25.
    EXPECT_FLOAT_EQ(cmd.FontSize, 25.0f) << "font sizes scale with the canvas";
}

TEST_F(CanvasTest, DrawListKeepsHierarchyOrderBackToFront)
{
    engine::Image* back = AddImage("Back", nullptr, Vector2(500, 500));
    engine::Image* child = AddImage("Child", &back->GetGameObject(), Vector2(100, 100));
    engine::Image* front = AddImage("Front", nullptr, Vector2(50, 50));

    Ui().UpdateLayout();

    ASSERT_EQ(Ui().DrawList().size(), 3u);
    // A child comes right after its parent and before the parent's next sibling, so Front covers
    // both.
    EXPECT_EQ(Ui().DrawList()[0].Source, back);
    EXPECT_EQ(Ui().DrawList()[1].Source, child);
    EXPECT_EQ(Ui().DrawList()[2].Source, front);
}

TEST_F(CanvasTest, CanvasesDrawBySortOrder)
{
    engine::GameObject* overlay = m_engine.GetScene().CreateGameObject("Overlay");
    overlay->AddComponent<engine::Canvas>()->SetSortOrder(10);
    // The main canvas was created first but gets the higher order, so creation order alone would
    // give the opposite result.
    m_canvas->SetSortOrder(20);
    engine::Image* low = AddImage("OnOverlay", overlay, Vector2(100, 100));
    engine::Image* high = AddImage("OnMain", nullptr, Vector2(100, 100));

    Ui().UpdateLayout();

    ASSERT_EQ(Ui().DrawList().size(), 2u);
    EXPECT_EQ(Ui().DrawList()[0].Source, low);
    EXPECT_EQ(Ui().DrawList()[1].Source, high);
    // Both images cover the centre; the pointer must hit the one drawn last.
    EXPECT_EQ(Ui().Raycast(ScreenPoint(Vector2(0.0f))), high);
}

TEST_F(CanvasTest, RoundedCornerRadiusIsGivenInPixels)
{
    engine::Screen::SetSize(2160, 3840);
    engine::Image* image = AddImage("Panel", nullptr, Vector2(400, 200));
    image->SetShape(engine::ImageShape::RoundedRectangle);
    image->SetCornerRadius(30.0f);

    Ui().UpdateLayout();

    ASSERT_EQ(Ui().DrawList().size(), 1u);
    // The screen is twice the reference size, so the radius of 30 canvas units reaches the draw
    // command as 60 screen pixels.
    EXPECT_FLOAT_EQ(Ui().DrawList()[0].CornerRadius, 60.0f);
}
