/*
 * Checks what a hit word looks like on screen: its height, its place inside the safe area, its
 * words and colour, and how two words share one spot. A test picks a point in the world or on
 * screen, works back to the hit that would start a word there, and lets one frame pass so the word
 * can fit itself. The word's box is then projected back to pixels and compared with the screen's
 * limits. The parameterised fixtures share the camera, pool and measuring helpers of the base one.
 */
#include "fx/HeadshotText.h"

#include "FxTestSupport.h"

#include "core/Pool.h"
#include "engine/fx/TextLabel.h"
#include "engine/render/Camera.h"
#include "engine/render/TextMeasure.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Screen.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using engine::Vector3;
using Vexa::Tools::Pool::Pool;

namespace
{
    /// The content's floating word, seen by a camera at the origin looking along +z on a
    /// 1080 x 1920 screen.
    class HitWordScreenTest : public fxtest::FxTest
    {
    protected:
        HitWordScreenTest()
        {
            // Screen state is static, so it is reset here and again in the destructor to keep a
            // size or safe area from reaching other tests.
            engine::Screen::Reset();
            engine::Screen::SetSize(1080, 1920);
            m_camera = GetScene().CreateGameObject("Camera")->AddComponent<engine::Camera>();
            m_pool = GetScene().CreateGameObject("Pool")->AddComponent<Pool>();
            // Two copies, because the stacking tests show two words at once.
            m_pool->RegisterObject(Prefab("fx/headshot-text")->GetComponent<HeadshotText>(), 2);
        }
        ~HitWordScreenTest() override { engine::Screen::Reset(); }

        /// A hit word set up at `hit` and given one frame to fit itself.
        HeadshotText& Hit(const Vector3& hit, bool headshot = false)
        {
            auto* text = static_cast<HeadshotText*>(m_pool->GetObject("headshot-text"));
            EXPECT_NE(text, nullptr);
            text->SetupHit(hit, headshot);
            m_engine.RunFrames(1);
            return *text;
        }

        static engine::TextLabel& Label(HeadshotText& t) { return *t.GetComponent<engine::TextLabel>(); }

        /// The word's line height on screen. [Units: px]
        float ScreenHeight(HeadshotText& t) const
        {
            // The font size is a length in the world, so half of it is laid off above and below
            // the centre along the camera's up axis. The distance between the two projected points
            // is the height in pixels.
            const Vector3 p = t.GetTransform().GetPosition();
            const Vector3 up = m_camera->GetTransform().Up() * (Label(t).GetFontSize() * 0.5f);
            return std::fabs(m_camera->WorldToScreenPoint(p + up).y - m_camera->WorldToScreenPoint(p - up).y);
        }

        /// Where the word's (upright) box lies on screen. [Units: px]
        engine::Rect ScreenBox(HeadshotText& t) const
        {
            const Vector3 c = m_camera->WorldToScreenPoint(t.GetTransform().GetPosition());
            const float h = ScreenHeight(t);
            const engine::FontFace face = Label(t).GetDisplayFace() ? engine::FontFace::Display : engine::FontFace::Body;
            // The outline width is a share of the line height and is added on both sides. With a
            // height of 100 px and a width of 0.1 the ring is 10 px and the box is 120 px high.
            const float ring = Label(t).GetOutlineWidth() * h;
            // The width is measured in the face the label really uses, as the two faces need not
            // be equally wide.
            const float w = engine::TextMeasure::Width(Label(t).GetText(), h, face) + 2.0f * ring;
            return engine::Rect(c.x - w * 0.5f, c.y - h * 0.5f - ring, w, h + 2.0f * ring);
        }

        engine::Camera* m_camera = nullptr;
        Pool* m_pool = nullptr;
    };

    struct DistanceCase
    {
        float Distance;
    };
    class HitWordDistanceTest : public HitWordScreenTest, public ::testing::WithParamInterface<DistanceCase>
    {
    };
}

TEST_P(HitWordDistanceTest, ScreenHeightStaysWithinItsRangeWhateverTheDistance)
{
    // The word starts half a metre above and before the hit: this puts it straight ahead at the distance.
    HeadshotText& word = Hit(Vector3(0.0f, -0.5f, GetParam().Distance + 0.5f));
    const float screen = 1920.0f;

    // The word's limits are fractions of the screen height, hence the factor of 1920; half a pixel
    // is allowed for rounding.
    const float h = ScreenHeight(word);
    EXPECT_GE(h, word.MinScreenHeight() * screen - 0.5f);
    EXPECT_LE(h, word.MaxScreenHeight() * screen + 0.5f);
}

// The distances run from very near to far, so that both the upper and the lower limit come into
// play.
INSTANTIATE_TEST_SUITE_P(Distances, HitWordDistanceTest,
                         ::testing::Values(DistanceCase{1.0f}, DistanceCase{3.0f}, DistanceCase{12.0f}, DistanceCase{40.0f}));

TEST_F(HitWordScreenTest, NearWordIsShrunkAndFarWordGrownToTheEndsOfTheRange)
{
    // The hit at a depth of 1.5 puts the word at 1, and the far hit at 40.5 puts it at 40. The
    // half metre in y cancels the start height, leaving both words at eye level.
    HeadshotText& nearWord = Hit(Vector3(0.0f, -0.5f, 1.5f));
    EXPECT_NEAR(ScreenHeight(nearWord), nearWord.MaxScreenHeight() * 1920.0f, 1.0f);
    // The authored font size is 0.45, so this shows that the limit was reached by shrinking the
    // word and not by chance.
    EXPECT_LT(Label(nearWord).GetFontSize(), 0.45f) << "smaller than authored";
    HeadshotText& farWord = Hit(Vector3(0.0f, -0.5f, 40.5f));
    EXPECT_NEAR(ScreenHeight(farWord), farWord.MinScreenHeight() * 1920.0f, 1.0f);
    EXPECT_GT(Label(farWord).GetFontSize(), 0.45f) << "larger than authored";
}

namespace
{
    struct EdgeCase
    {
        const char* Name;
        // The point asked for, in pixels with y growing upwards. The word is expected to end up
        // away from it when its box would not fit there.
        float ScreenX;
        float ScreenY;
        bool Notch;
    };
    class HitWordEdgeTest : public HitWordScreenTest, public ::testing::WithParamInterface<EdgeCase>
    {
    };
}

TEST_P(HitWordEdgeTest, WordAtTheScreenEdgeStaysInsideTheSafeArea)
{
    if (GetParam().Notch)
        engine::Screen::SetSafeArea(engine::Rect(0.0f, 60.0f, 1080.0f, 1740.0f)); // a notch above, a bar below
    // A hit whose word would be centred on the asked-for screen point, 6 m away.
    const engine::Ray ray = m_camera->ScreenPointToRay(engine::Vector2(GetParam().ScreenX, GetParam().ScreenY));
    // Stretches the ray until it meets the plane at a depth of 6: the factor is the depth still to
    // go divided by the depth gained per unit of direction.
    const Vector3 wordAt = ray.Origin + ray.Direction * ((6.0f - ray.Origin.z) / ray.Direction.z);
    // Takes back the half metre up and the half metre forward that the setup adds, so the word
    // itself starts at wordAt, apart from its small random x offset.
    HeadshotText& word = Hit(wordAt + Vector3(0.0f, -0.5f, 0.5f), true);

    const engine::Rect box = ScreenBox(word);
    // Read after the notch case has set it: there the area runs from 60 to 1800 px, so asked-for
    // heights of 1900 and 20 both lie outside.
    const engine::Rect safe = engine::Screen::SafeArea();
    EXPECT_GE(box.x, safe.x - 0.5f) << GetParam().Name;
    EXPECT_LE(box.x + box.width, safe.x + safe.width + 0.5f) << GetParam().Name;
    EXPECT_GE(box.y, safe.y - 0.5f) << GetParam().Name;
    EXPECT_LE(box.y + box.height, safe.y + safe.height + 0.5f) << GetParam().Name;
    // Moving the word nearer or farther would also change its size on screen, so it may shift only
    // across the view.
    EXPECT_NEAR(word.GetTransform().GetPosition().z, 6.0f, 0.05f) << "pulled in sideways, at its depth";
}

INSTANTIATE_TEST_SUITE_P(Edges, HitWordEdgeTest,
                         ::testing::Values(EdgeCase{"Right", 1078.0f, 960.0f, false}, EdgeCase{"Left", 3.0f, 960.0f, false},
                                           EdgeCase{"Top", 540.0f, 1915.0f, false},
                                           EdgeCase{"UnderTheNotch", 540.0f, 1900.0f, true},
                                           EdgeCase{"OverTheBar", 1070.0f, 20.0f, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(HitWordScreenTest, WordInTheMiddleIsLeftWhereItIs)
{
    HeadshotText& word = Hit(Vector3(0.0f, -0.5f, 6.5f));
    const Vector3 p = word.GetTransform().GetPosition();
    // The word starts at a height of 0, and the one frame run by Hit has already raised it a
    // little.
    EXPECT_GE(p.y, 0.0f);
    EXPECT_LT(p.y, 0.05f) << "where it started, risen for one frame";
    EXPECT_NEAR(p.z, 6.0f, 1e-4f);
    // The random offset may be as large as 0.1, so x is checked against that range and not against
    // zero.
    EXPECT_LE(std::fabs(p.x), 0.1f + 1e-4f);
}

namespace
{
    struct KindCase
    {
        bool Headshot;
        std::vector<std::string> Words;
        engine::Color Color;
    };
    class HitWordKindTest : public HitWordScreenTest, public ::testing::WithParamInterface<KindCase>
    {
    };
}

TEST_P(HitWordKindTest, HeadshotShowsItsOwnWordAndColour)
{
    // The word is drawn at random, so several draws are checked against the list. This does not
    // prove that each word can come up.
    for (int i = 0; i < 6; ++i)
    {
        HeadshotText& word = Hit(Vector3(0.0f, -0.5f, 6.5f), GetParam().Headshot);
        const std::string& text = Label(word).GetText();
        EXPECT_NE(std::find(GetParam().Words.begin(), GetParam().Words.end(), text), GetParam().Words.end()) << text;
        const engine::Color c = Label(word).GetColor();
        EXPECT_NEAR(c.r, GetParam().Color.r, 0.01f);
        EXPECT_NEAR(c.g, GetParam().Color.g, 0.01f);
        EXPECT_NEAR(c.b, GetParam().Color.b, 0.01f);
        // Gives the word time to end, so that the next round does not meet one still on screen.
        m_engine.RunFrames(70);
    }
}

// The two lists share no word, so a mix-up of the kinds fails on the text as well as on the
// colour.
INSTANTIATE_TEST_SUITE_P(Kinds, HitWordKindTest,
                         ::testing::Values(KindCase{true, {"HEADSHOT!", "BULLSEYE!", "NOGGIN!"}, engine::Color(1.0f, 0.290f, 0.227f, 1)},
                                           KindCase{false, {"BOOM!", "POW!", "WHAM!", "ZAP!", "SMASH!", "NICE!"},
                                                    engine::Color(1.0f, 0.824f, 0.227f, 1)}));

namespace
{
    struct StackCase
    {
        const char* Name;
        /// Where the hits strike, straight ahead. [Units: m]
        float Distance;
        /// Screen height at which the words pop up. [Units: px]
        float ScreenY;
        /// Frames between the two hits.
        int FramesApart;
    };
    class HitWordStackTest : public HitWordScreenTest, public ::testing::WithParamInterface<StackCase>
    {
    protected:
        /// A hit whose word pops up centred at the case's screen height.
        HeadshotText& HitAtCaseSpot()
        {
            const engine::Ray ray = m_camera->ScreenPointToRay(engine::Vector2(540.0f, GetParam().ScreenY));
            const float depth = GetParam().Distance;
            // The same step to a plane as in the edge test, here at the case's own depth.
            const Vector3 wordAt = ray.Origin + ray.Direction * ((depth - ray.Origin.z) / ray.Direction.z);
            return Hit(wordAt + Vector3(0.0f, -0.5f, 0.5f));
        }

        // Two boxes overlap when their spans cross on both axes. The comparisons are strict, so
        // boxes that merely touch do not count: spans 0 to 10 and 10 to 20 are apart.
        static bool Overlap(const engine::Rect& a, const engine::Rect& b)
        {
            return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
        }
    };
}

TEST_P(HitWordStackTest, SecondQuickHitOnOneSpotDoesNotCoverTheFirstWord)
{
    HeadshotText& first = HitAtCaseSpot();
    // Hit has already run one frame, so a case with 0 sets up its second word one frame after the
    // first, and a case with 6 seven frames after.
    m_engine.RunFrames(GetParam().FramesApart);
    HeadshotText& second = HitAtCaseSpot();
    // The first word is still in use, so the pool must hand out another copy; with one object the
    // overlap check would mean nothing.
    ASSERT_NE(&first, &second);

    // While both show, frame after frame, neither covers the other; the new word keeps its size
    // rules and stays inside the safe area.
    const engine::Rect safe = engine::Screen::SafeArea();
    for (int frame = 0; frame < 40; ++frame)
    {
        const engine::Rect box = ScreenBox(second);
        // The new word has to stay visible, or hiding it would pass the overlap check.
        EXPECT_GT(Label(second).GetAlpha(), 0.0f) << GetParam().Name << " frame " << frame;
        EXPECT_GE(ScreenHeight(second), second.MinScreenHeight() * 1920.0f - 0.5f);
        EXPECT_LE(ScreenHeight(second), second.MaxScreenHeight() * 1920.0f + 0.5f);
        EXPECT_GE(box.y, safe.y - 0.5f);
        EXPECT_LE(box.y + box.height, safe.y + safe.height + 0.5f) << GetParam().Name << " frame " << frame;
        // The first word started earlier and may end within these frames. After that there is
        // nothing to cover, and the second word's size and place are still checked.
        const bool firstShows = first.GetGameObject().ActiveInHierarchy() && Label(first).GetAlpha() > 0.0f;
        if (firstShows)
        {
            EXPECT_FALSE(Overlap(ScreenBox(first), box)) << GetParam().Name << " frame " << frame;
        }
        m_engine.RunFrames(1);
    }
}

// The cases differ in the room there is to move: a word at 1850 px has 70 px of screen above its
// centre, so it cannot simply be pushed upwards, while near and far words also meet the size
// limits.
INSTANTIATE_TEST_SUITE_P(Stacks, HitWordStackTest,
                         ::testing::Values(StackCase{"Middle", 6.0f, 960.0f, 6}, StackCase{"SameFrame", 6.0f, 960.0f, 0},
                                           StackCase{"Far", 40.0f, 960.0f, 10}, StackCase{"Near", 2.0f, 800.0f, 6},
                                           StackCase{"AtTheTop", 6.0f, 1850.0f, 6}),
                         [](const auto& info) { return std::string(info.param.Name); });
