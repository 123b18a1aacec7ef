/*
 * Drives a UIManager through state changes and direct calls and checks which views open and close,
 * using the event list that each ProbeView records. A test changes the state through m_states,
 * runs frames, then reads the current view, the events and the log. Switching views takes two
 * fades in a row: the old view closes first, and its completion opens the waiting one. Additively
 * opened views stay outside that chain. The last tests use plain UiTest because they need another
 * hierarchy, content folder or canvas before the manager exists.
 */
#include "support/UiTestSupport.h"

using uitest::ProbeView;
using uitest::UiTest;
using Vexa::UI::UIManager;

namespace
{
    /// The four state screens and the settings view below the canvas, woken, and a manager.
    class UIManagerTest : public UiTest
    {
    protected:
        // The views exist before the manager, which collects what it finds below the canvas. The
        // order of the ids fixes the order in the collection: menu at index 0, settings at index
        // 4.
        UIManagerTest()
        {
            for (const char* id : {"menu", "game", "success", "failed", "settings"})
            {
                ProbeView* view = AddView(id);
                Wake(*view);
                m_views[id] = view;
            }
            m_manager = AddManager();
        }

        /// Runs frames until no view fades any more.
        void Settle() { Frames(40); }

        // The map's operator[] inserts and returns null for an id that the constructor did not
        // add, so pass only those five.
        ProbeView* View(const std::string& id) { return m_views[id]; }

        std::map<std::string, ProbeView*> m_views;
        UIManager* m_manager = nullptr;
    };
}

TEST_F(UIManagerTest, CollectsEveryViewBelowTheCanvasHiddenOnesIncluded)
{
    // A wrong count has to end the test here, because index 4 is read below.
    ASSERT_EQ(m_manager->Views().size(), 5u);
    EXPECT_EQ(m_manager->Views()[0].Get(), View("menu"));
    EXPECT_EQ(m_manager->Views()[4].Get(), View("settings"));
    for (const auto& view : m_manager->Views())
        EXPECT_FALSE(view->GetGameObject().ActiveSelf()) << view->Id() << " hides itself on creation";
}

TEST_F(UIManagerTest, StateChangeOpensTheLinkedView)
{
    m_states->ChangeState("menu");

    // No frame has run yet: the view is chosen and activated within ChangeState, while "opened"
    // has to wait for the end of the fade.
    EXPECT_EQ(m_manager->CurrentView(), View("menu"));
    EXPECT_TRUE(View("menu")->IsOpened());
    EXPECT_TRUE(View("menu")->GetGameObject().ActiveSelf());
    Settle();
    EXPECT_EQ(View("menu")->Events, (std::vector<std::string>{"open", "opened"}));
}

TEST_F(UIManagerTest, EnteringTheStateOfTheCurrentViewChangesNothing)
{
    m_states->ChangeState("menu");
    Settle();

    m_states->ChangeState("menu");
    Settle();

    EXPECT_EQ(View("menu")->Events, (std::vector<std::string>{"open", "opened"}));
    EXPECT_FLOAT_EQ(View("menu")->Alpha(), 1.0f);
}

TEST_F(UIManagerTest, NextViewOpensOnlyAfterTheCurrentOneHasClosed)
{
    m_states->ChangeState("menu");
    Settle();

    m_states->ChangeState("game");
    EXPECT_EQ(View("game")->Count("open"), 0);
    // A close with the default half-second fade completes in the 31st frame, so 30 frames stop
    // just short of the hand-over. With Settle the total is 70, enough for the rest of the close
    // and the whole opening.
    Frames(30);
    EXPECT_EQ(View("game")->Count("open"), 0) << "the menu is still fading out";
    Settle();

    EXPECT_EQ(View("menu")->Events, (std::vector<std::string>{"open", "opened", "close", "closed"}));
    EXPECT_FALSE(View("menu")->GetGameObject().ActiveSelf());
    EXPECT_EQ(m_manager->CurrentView(), View("game"));
    EXPECT_EQ(View("game")->Events, (std::vector<std::string>{"open", "opened"}));
}

TEST_F(UIManagerTest, NextViewShowsInTheFrameOfTheHandOver)
{
    m_states->ChangeState("menu");
    Settle();
    m_states->ChangeState("game");
    ProbeView* menu = View("menu");
    ProbeView* game = View("game");
    int handOvers = 0;
    // Runs after the manager's handler: the hand-over has opened the next view inside the close
    // completion, while the closed view is not hidden yet.
    menu->OnViewClosed.Subscribe([&] {
        ++handOvers;
        EXPECT_TRUE(menu->GetGameObject().ActiveSelf());
        EXPECT_TRUE(game->GetGameObject().ActiveSelf());
        EXPECT_TRUE(game->IsOpened());
    });

    Settle();

    // Shows that the handler ran; otherwise its expectations could be skipped unnoticed.
    EXPECT_EQ(handOvers, 1);
    EXPECT_EQ(game->Count("open"), 1);
}

TEST_F(UIManagerTest, TwoStateChangesWhileClosingOpenOnlyTheLastViewOnce)
{
    m_states->ChangeState("menu");
    Settle();

    m_states->ChangeState("game");
    // Five frames into the fade-out the waiting view can still be replaced: success takes the
    // place of game, which never gets an "open".
    Frames(5);
    m_states->ChangeState("success");
    Settle();

    EXPECT_EQ(View("menu")->Count("close"), 2) << "the closing view's Close runs once per request";
    EXPECT_EQ(View("menu")->Count("closed"), 1);
    EXPECT_EQ(View("game")->Count("open"), 0);
    EXPECT_EQ(View("success")->Count("open"), 1);
    EXPECT_EQ(m_manager->CurrentView(), View("success"));
}

TEST_F(UIManagerTest, RequestForTheClosingViewItselfIsIgnored)
{
    m_states->ChangeState("menu");
    Settle();

    m_states->ChangeState("game");
    Frames(5);
    // The menu is already on its way out, so this request neither revives it nor replaces the
    // waiting game view.
    m_states->ChangeState("menu");
    Settle();

    EXPECT_EQ(View("menu")->Count("close"), 1);
    EXPECT_EQ(View("menu")->Count("open"), 1);
    EXPECT_EQ(m_manager->CurrentView(), View("game"));
    EXPECT_EQ(View("game")->Count("open"), 1);
}

TEST_F(UIManagerTest, IdInTheListThatNoViewCarriesClosesTheCurrentViewAndLeavesNone)
{
    // Each row pairs a state with a view id. No view carries message, so the menu closes, a
    // warning is logged and nothing follows it.
    m_manager->SetAutolinkedViews({{"menu", "menu"}, {"game", "message"}});
    m_states->ChangeState("menu");
    Settle();

    m_states->ChangeState("game");
    Settle();

    EXPECT_EQ(View("menu")->Count("closed"), 1);
    EXPECT_TRUE(m_log.Contains("Unknown view : message", engine::LogLevel::Warning));
    EXPECT_EQ(m_manager->CurrentView(), nullptr);
}

TEST_F(UIManagerTest, StateWithoutARowOrWithAnUnlistedViewLeavesTheCurrentView)
{
    // The first row for game names Game, and ids are case-sensitive, so it leads to no view; the
    // matching row after it is not consulted. The state failed has no row at all. Neither case
    // closes the menu or logs an unknown view.
    m_manager->SetAutolinkedViews({{"menu", "menu"}, {"game", "Game"}, {"game", "game"}});
    m_states->ChangeState("menu");
    Settle();

    m_states->ChangeState("game");
    m_states->ChangeState("failed");
    Settle();

    EXPECT_EQ(m_manager->CurrentView(), View("menu"));
    EXPECT_EQ(View("menu")->Count("close"), 0) << "only the first row for a state is read";
    EXPECT_FALSE(m_log.Contains("Unknown view"));
}

TEST_F(UIManagerTest, AdditiveSettingsStayOpenWhenTheStateChangesBeneathThem)
{
    m_states->ChangeState("game");
    Settle();
    // An additive open does not make settings the current view, so the switch from game to failed
    // passes it by.
    m_manager->OpenViewAdditive("settings");
    Settle();

    m_states->ChangeState("failed");
    Settle();

    EXPECT_EQ(m_manager->CurrentView(), View("failed"));
    EXPECT_TRUE(View("settings")->IsOpened());
    EXPECT_EQ(View("settings")->Events, (std::vector<std::string>{"open", "opened"}));
}

TEST_F(UIManagerTest, AdditiveOpenOfAViewThatIsOpenOrFadingOutDoesNothing)
{
    m_manager->OpenViewAdditive("settings");
    Settle();
    m_manager->OpenViewAdditive("settings");
    m_manager->CloseView("settings");
    Frames(5);
    // A request during the fade-out is dropped, not queued: the event list ends with "closed" and
    // has no second "open".
    m_manager->OpenViewAdditive("settings");
    Settle();

    EXPECT_EQ(View("settings")->Events, (std::vector<std::string>{"open", "opened", "close", "closed"}));
    m_manager->CloseView("settings");
    EXPECT_EQ(View("settings")->Count("close"), 1) << "closing a view that is not open does nothing";
}

TEST_F(UIManagerTest, UnknownIdsAreReportedAndChangeNothing)
{
    m_states->ChangeState("menu");
    Settle();

    m_manager->OpenViewAdditive("shop");
    m_manager->CloseView("Menu");

    EXPECT_TRUE(m_log.Contains("Unknown view : shop", engine::LogLevel::Warning));
    EXPECT_TRUE(m_log.Contains("Unknown view : Menu", engine::LogLevel::Warning));
    EXPECT_EQ(m_manager->GetView("Menu"), nullptr) << "ids are case-sensitive";
    EXPECT_TRUE(View("menu")->IsOpened());
}

TEST_F(UIManagerTest, CloseCurrentViewWithNothingWaitingLeavesNoView)
{
    m_states->ChangeState("menu");
    Settle();

    m_manager->CloseCurrentView();
    Settle();

    EXPECT_EQ(m_manager->CurrentView(), nullptr);
    EXPECT_FALSE(View("menu")->GetGameObject().ActiveSelf());
}

TEST_F(UIManagerTest, DestroyedManagerNoLongerFollowsTheState)
{
    m_states->ChangeState("menu");
    Settle();
    // The manager is destroyed at once, so its state handler must be gone before the next
    // ChangeState, or the menu would close.
    engine::DestroyImmediate(&m_manager->GetGameObject());

    m_states->ChangeState("game");
    Settle();

    EXPECT_EQ(View("menu")->Count("close"), 0);
    EXPECT_EQ(m_states->OnStateChanged.HandlerCount(), 1u) << "only the test's own handler is left";
}

TEST_F(UiTest, TwoViewsWithTheSameIdOpenTheFirstInHierarchyOrder)
{
    // The group precedes the second menu view, so a depth-first walk meets nested first although
    // it sits one level deeper. A level-by-level search would pick later instead.
    engine::GameObject* group = AddRect("Screens", m_canvasObject, engine::Vector2(100, 100));
    ProbeView* nested = AddView("menu", group);
    ProbeView* later = AddView("menu");
    Wake(*nested);
    Wake(*later);
    UIManager* manager = AddManager();

    m_states->ChangeState("menu");

    EXPECT_EQ(manager->CurrentView(), nested);
    EXPECT_EQ(later->Count("open"), 0);
}

TEST_F(UiTest, ManagerWithoutViewIdsReportsItAndOpensNothing)
{
    uitest::TempFolder empty;
    // The empty folder must be in place before the manager is created. Without the id list neither
    // the state change nor the direct call opens the menu, though its view is there.
    UseContent(empty.Path());
    ProbeView* menu = AddView("menu");
    Wake(*menu);
    UIManager* manager = AddManager();

    m_states->ChangeState("menu");
    manager->OpenViewAdditive("menu");

    EXPECT_TRUE(m_log.Contains("ViewIds file not found in Resources", engine::LogLevel::Error));
    EXPECT_TRUE(m_log.Contains("Unknown view : menu", engine::LogLevel::Warning));
    EXPECT_EQ(menu->Count("open"), 0);
}

TEST_F(UiTest, ManagerWithoutACanvasWarnsAndHasNoViews)
{
    // The canvas has to go first, because the search and its warning happen during AddComponent,
    // before a frame runs.
    engine::DestroyImmediate(m_canvasObject);
    engine::GameObject* go = GetScene().CreateGameObject("UIManager");
    auto* manager = go->AddComponent<UIManager>();

    EXPECT_TRUE(m_log.Contains("Target Canvas not Specified for UIManager and no canvas found in scene",
                               engine::LogLevel::Warning));
    EXPECT_TRUE(manager->Views().empty());
}

TEST_F(UiTest, ManagerFindsTheScenesCanvasWhenNoneIsSet)
{
    ProbeView* menu = AddView("menu");
    Wake(*menu);
    auto* manager = GetScene().CreateGameObject("UIManager")->AddComponent<UIManager>();

    ASSERT_EQ(manager->Views().size(), 1u);
    EXPECT_EQ(manager->Views()[0].Get(), menu);
}
