/*
 * Checks how long a message stays up and how it goes away. The text enters as the parameter of
 * OpenView or OpenViewAdditive, lands in the pop-up's label, stays for 3 s of game time and then
 * fades out with the view. The tests step frames and read the label, the alpha of the view's group
 * and IsOpened. The counts rest on 60 frames to the second, so frame 180 is where the display time
 * ends.
 */
#include "support/UiTestSupport.h"

#include "ui/MessageView.h"
#include "ui/PopUp.h"

using uitest::SetFields;
using uitest::UiTest;
using namespace Vexa::UI;

namespace
{
    /// The message view with its pop-up ("PopUp" with a "Text" label) under a manager.
    class MessageViewTest : public UiTest
    {
    protected:
        MessageViewTest()
        {
            m_view = AddView<MessageView>("message");
            engine::GameObject* popup = AddRect("PopUp", &m_view->GetGameObject(), engine::Vector2(800, 400));
            popup->AddComponent<PopUp>();
            m_text = AddRect("Text", popup, engine::Vector2(700, 300))->AddComponent<engine::Label>();
            Wake(*m_view);
            m_manager = AddManager();
            m_view->OnViewClosed.Subscribe([this] { m_closedAtFrame = engine::Time::FrameCount(); });
        }

        MessageView* m_view = nullptr;
        engine::Label* m_text = nullptr;
        UIManager* m_manager = nullptr;
        // Stays -1 until OnViewClosed is raised, so a value above 0 proves that the view reported
        // its closing.
        int64_t m_closedAtFrame = -1;
    };
}

TEST_F(MessageViewTest, ShowsTheTextForTheDisplayTimeOfGameTimeThenFadesOut)
{
    m_manager->OpenViewAdditive("message", std::string("Level 3 unlocked"));

    EXPECT_EQ(m_text->GetText(), "Level 3 unlocked");
    Frames(179);
    EXPECT_EQ(m_view->GetComponent<engine::UIGroup>()->GetAlpha(), 1.0f) << "still showing before 3 s";
    Frames(1);
    EXPECT_LT(m_view->GetComponent<engine::UIGroup>()->GetAlpha(), 1.0f) << "the automatic close starts at 3 s";
    // The 40 frames, about 0.67 s, cover the whole fade-out.
    Frames(40);
    EXPECT_FALSE(m_view->IsOpened());
}

TEST_F(MessageViewTest, DisplayTimeStandsStillWhileTheGameIsPaused)
{
    m_manager->OpenViewAdditive("message", std::string("Paused"));
    Frames(60);
    engine::Time::SetTimeScale(0.0f);
    // Ten seconds' worth of frames at scale 0 add nothing to the display time. 60 frames ran
    // before the pause, so 119 more make 179 and the one after that is the 180th.
    Frames(600);
    EXPECT_TRUE(m_view->IsOpened());
    EXPECT_EQ(m_view->GetComponent<engine::UIGroup>()->GetAlpha(), 1.0f);

    engine::Time::SetTimeScale(1.0f);
    Frames(119);
    EXPECT_EQ(m_view->GetComponent<engine::UIGroup>()->GetAlpha(), 1.0f);
    Frames(1);
    EXPECT_LT(m_view->GetComponent<engine::UIGroup>()->GetAlpha(), 1.0f);
}

TEST_F(MessageViewTest, ClosingEarlyAndOpeningAgainGivesTheNewMessageItsFullTime)
{
    m_manager->OpenViewAdditive("message", std::string("first"));
    Frames(120);
    m_manager->CloseView("message");
    Frames(32);
    ASSERT_FALSE(m_view->IsOpened());

    m_manager->OpenViewAdditive("message", std::string("second"));
    EXPECT_EQ(m_text->GetText(), "second");
    // A timer left from the first message would strike inside this stretch: 120 + 32 frames have
    // passed since it was set, so its 180th comes 28 frames into the second message.
    Frames(179);
    EXPECT_TRUE(m_view->IsOpened());
    EXPECT_EQ(m_view->GetComponent<engine::UIGroup>()->GetAlpha(), 1.0f) << "no close left over from the first message";
    Frames(40);
    EXPECT_FALSE(m_view->IsOpened());
}

TEST_F(MessageViewTest, CurrentMessageViewClosesItselfAndNoViewFollows)
{
    m_manager->OpenView("message", std::string("hello"));
    Frames(180 + 40);

    EXPECT_GT(m_closedAtFrame, 0);
    EXPECT_EQ(m_manager->CurrentView(), nullptr);
}

TEST_F(MessageViewTest, ParameterThatIsNotTextShowsAnEmptyMessageWithAWarning)
{
    m_manager->OpenViewAdditive("message", 42);

    EXPECT_EQ(m_text->GetText(), "");
    EXPECT_TRUE(m_log.Contains("[MessageView] the message parameter is not text", engine::LogLevel::Warning));
    EXPECT_TRUE(m_view->IsOpened());
}

TEST(MessageViewText, ReadsStringsAndCharacterArraysOnly)
{
    std::string text;
    EXPECT_TRUE(MessageView::ReadText(std::string("a"), text));
    EXPECT_EQ(text, "a");
    EXPECT_TRUE(MessageView::ReadText("b", text));
    EXPECT_EQ(text, "b");
    EXPECT_FALSE(MessageView::ReadText(3.5f, text));
    EXPECT_FALSE(MessageView::ReadText({}, text));
}
