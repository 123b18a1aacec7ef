/*
 * Checks that a pop-up plays its animator states and raises its opening and closing events within
 * the same call. Build makes the pop-up under a holder object, and the tests then open or close it
 * and read the animator's current state, the time in that state and the two event counters.
 * Switching off the holder hides the pop-up while its own active flag stays on, which is how the
 * tests tell the two conditions apart.
 */
#include "support/UiTestSupport.h"

#include "engine/anim/Animator.h"
#include "ui/PopUp.h"

using uitest::UiTest;
using Vexa::UI::PopUp;

namespace
{
    /// A pop-up under a holder object, with an animator that knows the two pop-up states, and
    /// optionally the "Title" and "Text" labels. Counts the completion events it raises.
    class PopUpTest : public UiTest
    {
    protected:
        PopUp* Build(bool withLabels)
        {
            m_holder = AddRect("Holder", m_canvasObject, engine::Vector2(1000, 1000));
            engine::GameObject* go = AddRect("PopUp", m_holder, engine::Vector2(800, 600));
            // The object is off until states, labels and subscriptions are in place, so that it
            // wakes complete.
            go->SetActive(false);
            m_animator = go->AddComponent<engine::Animator>();
            m_animator->AddState({.Name = "shown", .Length = 1.0f});
            m_animator->AddState({.Name = "appearPopUp", .Length = 1.0f});
            m_animator->AddState({.Name = "disappearPopUp", .Length = 1.0f});
            // The default is neither of the pop-up's own states, so a current state of "shown"
            // means that the pop-up has played nothing.
            m_animator->SetDefaultState("shown");
            m_popup = go->AddComponent<PopUp>();
            if (withLabels)
            {
                m_title = AddRect("Title", go, engine::Vector2(600, 100))->AddComponent<engine::Label>();
                m_text = AddRect("Text", go, engine::Vector2(600, 300))->AddComponent<engine::Label>();
            }
            m_popup->OnOpenComplete.Subscribe([this] { ++m_opened; });
            m_popup->OnCloseComplete.Subscribe([this] { ++m_closed; });
            go->SetActive(true);
            return m_popup;
        }

        engine::GameObject* m_holder = nullptr;
        engine::Animator* m_animator = nullptr;
        PopUp* m_popup = nullptr;
        engine::Label* m_title = nullptr;
        engine::Label* m_text = nullptr;
        int m_opened = 0;
        int m_closed = 0;
    };
}

TEST_F(PopUpTest, OpenPlaysTheAppearStateFromItsStartAndReportsWithoutWaitingForIt)
{
    Build(false);

    m_popup->Open();
    EXPECT_EQ(m_opened, 1) << "the event does not wait for the animation";
    EXPECT_EQ(m_animator->CurrentStateName(), "appearPopUp");
    // Moves the state off its start; otherwise the return to 0 below could not be told from a
    // state that was never restarted.
    Frames(20);
    ASSERT_GT(m_animator->StateTime(), 0.0f);

    m_popup->Open();
    EXPECT_EQ(m_animator->CurrentStateName(), "appearPopUp");
    EXPECT_EQ(m_animator->StateTime(), 0.0f) << "a second opening plays the state from its start";
    EXPECT_EQ(m_opened, 2);
}

TEST_F(PopUpTest, HiddenPopUpSkipsTheAppearStateButStillReportsItsOpening)
{
    Build(false);
    m_holder->SetActive(false);

    m_popup->Open();

    EXPECT_EQ(m_animator->CurrentStateName(), "shown") << "hidden by a parent: not shown in the hierarchy";
    EXPECT_EQ(m_opened, 1);
}

TEST_F(PopUpTest, ClosePlaysTheDisappearStateEvenWhenHiddenAndReportsAtOnce)
{
    Build(false);
    m_holder->SetActive(false);

    // Goes in by the close button's handler, which takes the closing path. Unlike Open, it plays
    // its state without asking whether the pop-up is shown.
    m_popup->OnCloseButtonCliked();

    EXPECT_EQ(m_animator->CurrentStateName(), "disappearPopUp");
    EXPECT_EQ(m_closed, 1);
    EXPECT_EQ(m_opened, 0);
}

TEST_F(PopUpTest, TitleAndMessageGoToTheirLabels)
{
    Build(true);

    m_popup->SetTitle("Settings");
    m_popup->SetMessage("Haptics are on");

    EXPECT_EQ(m_title->GetText(), "Settings");
    EXPECT_EQ(m_text->GetText(), "Haptics are on");
}

TEST_F(PopUpTest, PopUpWithoutLabelsOrAnimatorSkipsThemQuietly)
{
    // The object has neither an animator nor "Title" and "Text" children, so Title() and Content()
    // are null and each call below has to pass over a missing part.
    engine::GameObject* go = AddRect("Bare", m_canvasObject, engine::Vector2(400, 400));
    auto* popup = go->AddComponent<PopUp>();
    int opened = 0;
    int closed = 0;
    popup->OnOpenComplete.Subscribe([&] { ++opened; });
    popup->OnCloseComplete.Subscribe([&] { ++closed; });

    // Drops what building the objects may have logged, so the count at the end covers the calls
    // below alone.
    m_log.Clear();
    popup->SetTitle("ignored");
    popup->SetMessage("ignored");
    popup->Open();
    popup->Close();

    EXPECT_EQ(popup->Title(), nullptr);
    EXPECT_EQ(popup->Content(), nullptr);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(m_log.Count(engine::LogLevel::Warning), 0) << "missing parts are not reported";
}
