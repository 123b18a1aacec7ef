/*
 * Tests the menu, in-game, success and failure screens on a canvas built in code, with only the
 * parts each view needs. The constructor creates the views and their buttons, Start wakes them and
 * adds the manager, and the tests then enter states and click. Saved level and recorded state
 * changes are the main results checked. Fields that shape a view, such as m_showUI, are set before
 * Start. Buttons cannot be clicked while their screen is fading in, so tests settle before a
 * click.
 */
#include "support/UiTestSupport.h"

#include "core/BaseGameManager.h"
#include "ui/FailedView.h"
#include "ui/InGameView.h"
#include "ui/LevelGauge.h"
#include "ui/MenuView.h"
#include "ui/SuccessView.h"

using uitest::SetFields;
using uitest::UiTest;
using namespace Vexa::UI;

namespace
{
    /// The four state screens built as their prefabs are: the menu with its launch button, the
    /// in-game screen with "SafeArea/LevelText" and "SafeArea/LevelGauge/Fill", the success screen
    /// with "NextButton", the failure screen with "TextBackground" and "RetryButton".
    class GameScreensTest : public UiTest
    {
    protected:
        // Object names and nesting matter, since the views and tests find parts by path, such as
        // "SafeArea/LevelText". Each button is given its view's object and the name of the method
        // to call there.
        GameScreensTest()
        {
            m_game = GetScene().CreateGameObject("GameManager")->AddComponent<Vexa::Core::BaseGameManager>();

            m_menu = AddView<MenuView>("menu");
            m_launch = AddButton("LaunchButton", &m_menu->GetGameObject(), m_menu->GetGameObject(),
                                 "OnLaunchGameButtonClicked", engine::Vector2(0, -500));

            m_inGame = AddView<InGameView>("game");
            engine::GameObject* safeArea = AddRect("SafeArea", &m_inGame->GetGameObject(), engine::Vector2(1080, 1920));
            AddRect("LevelText", safeArea, engine::Vector2(600, 100), engine::Vector2(0, 800))->AddComponent<engine::Label>();
            engine::GameObject* gauge = AddRect("LevelGauge", safeArea, engine::Vector2(600, 40), engine::Vector2(0, 700));
            gauge->AddComponent<::LevelGauge>();
            auto* fill = AddRect("Fill", gauge, engine::Vector2(600, 40))->AddComponent<engine::Image>();
            // The fill amount only affects how an image is drawn when its type is Filled.
            fill->SetType(engine::ImageType::Filled);

            m_success = AddView<SuccessView>("success");
            m_next = AddButton("NextButton", &m_success->GetGameObject(), m_success->GetGameObject(),
                               "OnNextLevelButtonClick", engine::Vector2(0, -500));

            m_failed = AddView<FailedView>("failed");
            AddRect("TextBackground", &m_failed->GetGameObject(), engine::Vector2(900, 300))->AddComponent<engine::Image>();
            m_retry = AddButton("RetryButton", &m_failed->GetGameObject(), m_failed->GetGameObject(),
                                "OnRetryGameButtonClicked", engine::Vector2(0, -500));
        }

        /// Wakes the screens and the manager, then runs the game manager's start-up ("menu").
        void Start()
        {
            for (UIView* v : std::initializer_list<UIView*>{m_menu, m_inGame, m_success, m_failed})
                Wake(*v);
            m_manager = AddManager();
            Frames(1);
        }

        void Settle() { Frames(40); }

        Vexa::Core::BaseGameManager* m_game = nullptr;
        UIManager* m_manager = nullptr;
        MenuView* m_menu = nullptr;
        InGameView* m_inGame = nullptr;
        SuccessView* m_success = nullptr;
        FailedView* m_failed = nullptr;
        engine::Button* m_launch = nullptr;
        engine::Button* m_next = nullptr;
        engine::Button* m_retry = nullptr;
    };
}

TEST_F(GameScreensTest, LaunchButtonEntersGame)
{
    Start();
    Settle();
    // Drops the "menu" entry recorded at start-up, so the list holds only what the click causes.
    m_stateChanges.clear();

    ClickOn(*m_launch);

    EXPECT_EQ(m_stateChanges, (std::vector<std::string>{"game"}));
    Settle();
    EXPECT_EQ(m_manager->CurrentView(), m_inGame);
}

TEST_F(GameScreensTest, SecondPressOnTheLaunchButtonHasNoEffect)
{
    Start();
    Settle();
    m_stateChanges.clear();

    ClickOn(*m_launch);
    ClickOn(*m_launch);
    // And two clicks inside one frame.
    Settle();
    // Going back to the menu makes the button usable again for the second half.
    Enter("menu", *m_menu);
    Settle();
    m_stateChanges.clear();
    const engine::Vector2 point = CentreOf(*m_launch);
    // Both press and release pairs are queued before the frame runs, so the second click is
    // handled before the menu has had a frame to close. It must still produce a single change to
    // "game".
    for (int i = 0; i < 2; ++i)
    {
        engine::Input::QueuePress(point);
        engine::Input::QueueRelease(point);
    }
    Frames(1);

    EXPECT_EQ(m_stateChanges, (std::vector<std::string>{"game"}));
}

TEST_F(GameScreensTest, NextAndRetryButtonsGoBackToTheMenu)
{
    Start();
    Enter("success", *m_success);
    // The click needs the fade to be over; until then the button is not a click target.
    Settle();
    m_stateChanges.clear();
    ClickOn(*m_next);
    EXPECT_EQ(m_stateChanges, (std::vector<std::string>{"menu"}));

    Enter("failed", *m_failed);
    Settle();
    m_stateChanges.clear();
    ClickOn(*m_retry);
    EXPECT_EQ(m_stateChanges, (std::vector<std::string>{"menu"}));
}

TEST_F(GameScreensTest, LevelLabelShowsTheSavedLevelWithoutLeadingZero)
{
    Start();
    Enter("game", *m_inGame);
    EXPECT_EQ(m_inGame->LevelText()->GetText(), "Level 1");

    m_save->SetLevel(12);
    // The label is filled when the view opens, so a new saved level shows after leaving the game
    // screen and entering it again.
    Enter("menu", *m_menu);
    Enter("game", *m_inGame);
    EXPECT_EQ(m_inGame->LevelText()->GetText(), "Level 12");
}

TEST_F(GameScreensTest, OpeningTheInGameScreenSetsTheGaugeUpEmpty)
{
    Start();
    Enter("game", *m_inGame);

    ASSERT_NE(m_inGame->Gauge(), nullptr);
    EXPECT_EQ(m_inGame->Gauge()->FillAmount(), 0.0f);
    EXPECT_TRUE(m_inGame->Gauge()->GetGameObject().ActiveSelf());
}

TEST_F(GameScreensTest, InGameScreenWithoutUiHidesTheLabelAndTheGauge)
{
    // Set before Start, so the view already has the value when it wakes.
    ASSERT_EQ(SetFields(*m_inGame, R"({"m_showUI": false})"), "");
    Start();
    Enter("game", *m_inGame);

    EXPECT_FALSE(m_inGame->LevelText()->GetGameObject().ActiveSelf());
    EXPECT_FALSE(m_inGame->Gauge()->GetGameObject().ActiveSelf());
    // The label is not only hidden: its text is never filled in, although the game state was
    // entered.
    EXPECT_EQ(m_inGame->LevelText()->GetText(), "");
}

TEST_F(GameScreensTest, WinIsStoredWhenTheSuccessScreenOpensBeforeItsButtonCanBePressed)
{
    m_save->SetLevel(7);
    Start();

    // No settling here. The level must go from 7 to 8 as the screen opens, so the win does not
    // depend on the player pressing the button.
    Enter("success", *m_success);

    EXPECT_EQ(m_save->GetLevel(), 8);
    EXPECT_EQ(engine::UIInput::FindClickTarget(CentreOf(*m_next)), nullptr) << "still fading in";
}

TEST_F(GameScreensTest, EnteringSuccessAgainCompletesTheLevelOnlyOnce)
{
    m_save->SetLevel(3);
    Start();

    Enter("success", *m_success);
    Settle();
    // Asks for the state that is already current. The level must stay at 4 and not reach 5.
    m_states->ChangeState("success");
    Settle();

    EXPECT_EQ(m_save->GetLevel(), 4);
}

TEST_F(GameScreensTest, LossLeavesTheSavedLevel)
{
    m_save->SetLevel(5);
    Start();

    // Entering the failure state must not touch the saved level, and its button and text backdrop
    // must be visible for the retry.
    Enter("failed", *m_failed);
    Settle();

    EXPECT_EQ(m_save->GetLevel(), 5);
    EXPECT_TRUE(m_retry->GetGameObject().ActiveSelf());
    EXPECT_TRUE(m_failed->GetTransform().Find("TextBackground")->GetGameObject().ActiveSelf());
}

// Hiding the interface is purely visual: the success screen still raises the level from 2 to 3,
// while the buttons and the failure backdrop are switched off.
TEST_F(GameScreensTest, ScreensWithoutUiHideTheirButtonsAndStillCompleteTheLevel)
{
    ASSERT_EQ(SetFields(*m_success, R"({"m_showUI": false})"), "");
    ASSERT_EQ(SetFields(*m_failed, R"({"m_showUI": false})"), "");
    m_save->SetLevel(2);
    Start();

    Enter("success", *m_success);
    EXPECT_FALSE(m_next->GetGameObject().ActiveSelf());
    EXPECT_EQ(m_save->GetLevel(), 3);

    Enter("failed", *m_failed);
    EXPECT_FALSE(m_retry->GetGameObject().ActiveSelf());
    EXPECT_FALSE(m_failed->GetTransform().Find("TextBackground")->GetGameObject().ActiveSelf());
}
