/*
 * Measures the fades of a single view frame by frame: alpha, input flags, and the moments at which
 * the opened and closed events fire. The fixture wakes one view and counts both events, and Record
 * runs frames singly so that each alpha step can be checked. At sixty frames per second the
 * default half-second fade has 30 steps, and completion follows one frame after the last of them.
 */
#include "support/UiTestSupport.h"

using uitest::c_Frame;
using uitest::ProbeView;
using uitest::SetFields;
using uitest::UiTest;

namespace
{
    class UIViewFadeTest : public UiTest
    {
    protected:
        UIViewFadeTest()
        {
            m_view = AddView("menu");
            Wake(*m_view);
            m_view->OnViewOpened.Subscribe([this] { ++m_opened; });
            m_view->OnViewClosed.Subscribe([this] { ++m_closed; });
        }

        engine::UIGroup* Group() { return m_view->GetComponent<engine::UIGroup>(); }

        /// Alphas seen after each frame until `frames` have run.
        std::vector<float> Record(int frames)
        {
            std::vector<float> alphas;
            for (int i = 0; i < frames; ++i)
            {
                Frames(1);
                alphas.push_back(Group()->GetAlpha());
            }
            return alphas;
        }

        ProbeView* m_view = nullptr;
        int m_opened = 0;
        int m_closed = 0;
    };
}

TEST_F(UIViewFadeTest, CreationCentresTheViewAndLeavesItHiddenAndInert)
{
    ProbeView* view = AddView("game");
    // Moved far to the side first, so that the centring done on waking is visible.
    view->GetComponent<engine::RectTransform>()->SetAnchoredPosition(engine::Vector2(2000, 0));
    Wake(*view);

    EXPECT_EQ(view->GetComponent<engine::RectTransform>()->GetAnchoredPosition(), engine::Vector2(0.0f));
    EXPECT_FALSE(view->GetGameObject().ActiveSelf());
    auto* group = view->GetComponent<engine::UIGroup>();
    EXPECT_FLOAT_EQ(group->GetAlpha(), 0.0f);
    EXPECT_FALSE(group->IsInteractable());
    EXPECT_FALSE(group->BlocksRaycasts());
    EXPECT_FALSE(view->IsOpened());
}

TEST_F(UIViewFadeTest, HalfSecondFadeAtSixtyFramesTakesThirtyStepsAndEndsExactlyAtOne)
{
    m_view->Open({});
    EXPECT_FLOAT_EQ(Group()->GetAlpha(), 0.0f) << "shown but transparent until the next frame";
    EXPECT_FALSE(Group()->BlocksRaycasts());

    // Each step adds 1/30, so the 15th gives 0.5. The last value is compared exactly, because the
    // fade must land on 1 and not merely near it.
    const std::vector<float> alphas = Record(30);

    for (size_t i = 0; i < alphas.size(); ++i)
        EXPECT_NEAR(alphas[i], static_cast<float>(i + 1) / 30.0f, 1e-5f) << "step " << i + 1;
    EXPECT_EQ(alphas.back(), 1.0f);
    EXPECT_EQ(m_opened, 0) << "the opening ends one frame after alpha reached 1";
    EXPECT_FALSE(Group()->IsInteractable());
    Frames(1);
    EXPECT_EQ(m_opened, 1);
    EXPECT_TRUE(Group()->IsInteractable());
    EXPECT_TRUE(Group()->BlocksRaycasts());
}

TEST_F(UIViewFadeTest, FadeOutStartsInTheFrameOfTheCloseAndEndsAtZero)
{
    m_view->Open({});
    Frames(31);

    // Unlike the opening, the close takes its first step within the call: alpha is 29/30 at once
    // and 29 more frames bring it to 0. Input is cut off in the same call, while IsOpened stays
    // true until completion.
    m_view->Close();
    EXPECT_NEAR(Group()->GetAlpha(), 29.0f / 30.0f, 1e-5f) << "the first step runs at once";
    EXPECT_FALSE(Group()->IsInteractable());
    const std::vector<float> alphas = Record(29);

    EXPECT_EQ(alphas.back(), 0.0f);
    EXPECT_TRUE(m_view->IsOpened()) << "opened until the close completes";
    Frames(2);
    EXPECT_EQ(m_closed, 1);
    EXPECT_FALSE(m_view->IsOpened());
    EXPECT_FALSE(m_view->GetGameObject().ActiveSelf());
}

TEST_F(UIViewFadeTest, FadesAndWaitsRunOnRealTimeAtTimeScaleZero)
{
    // At sixty frames per second the waits last 15 and 30 frames. The opening thus needs 45
    // frames, run below as 14 + 31, and the close about 60, run as 30 + 31.
    ASSERT_EQ(SetFields(*m_view, R"({"m_timeBeforeAppearance": 0.25, "m_timeAfterDisappearance": 0.5})"), "");
    engine::Time::SetTimeScale(0.0f);

    m_view->Open({});
    Frames(14);
    EXPECT_FLOAT_EQ(Group()->GetAlpha(), 0.0f) << "still in the wait before the fade";
    Frames(31);
    EXPECT_EQ(m_opened, 1);

    m_view->Close();
    Frames(30);
    EXPECT_EQ(m_closed, 0) << "the wait after the fade is running";
    Frames(31);
    EXPECT_EQ(m_closed, 1);
    EXPECT_EQ(engine::Time::DeltaTime(), 0.0f) << "game time stood still throughout";
}

TEST_F(UIViewFadeTest, FadingTimeSetsTheNumberOfSteps)
{
    m_view->SetFadingTime(0.25f);
    m_view->Open({});

    const std::vector<float> alphas = Record(15);

    EXPECT_EQ(alphas.back(), 1.0f);
    // Index 13 is the 14th of 15 steps, about 0.93, so the fade was not over early.
    EXPECT_LT(alphas[13], 1.0f);
}

TEST_F(UIViewFadeTest, CloseDuringTheOpeningEndsWithTheViewHiddenAndNoFadeLeft)
{
    m_view->Open({});
    Frames(10);
    m_view->Close();
    Frames(40);

    EXPECT_EQ(m_closed, 1);
    EXPECT_FALSE(m_view->GetGameObject().ActiveSelf());
    // An opening routine that outlived the close would go on raising the alpha of a hidden view.
    EXPECT_EQ(m_view->RunningRoutineCount("Appear"), 0);
}

TEST_F(UIViewFadeTest, OpenKeepsItsParametersForTheView)
{
    m_view->Open(std::string("hello"));

    // The pointer form of any_cast gives null on a type mismatch, where the value form below would
    // throw. The type must match exactly, which is why a std::string is passed and not a bare
    // literal.
    ASSERT_NE(std::any_cast<std::string>(&m_view->Parameters()), nullptr);
    EXPECT_EQ(std::any_cast<std::string>(m_view->Parameters()), "hello");
}

TEST_F(UIViewFadeTest, FadingViewTakesNoClicks)
{
    int clicks = 0;
    engine::Button* button = AddButton("Play", &m_view->GetGameObject(), m_view->GetGameObject(), "Close");
    button->AddListener([&clicks] { ++clicks; });
    m_view->Open({});
    // A third of the way through the fade; the 30 frames after the first click carry it past its
    // end at frame 31.
    Frames(10);

    ClickOn(*button);
    EXPECT_EQ(clicks, 0) << "no input while the view fades in";
    Frames(30);
    ClickOn(*button);
    EXPECT_EQ(clicks, 1);
}
