/*
 * Drives a StateManager through changes and rollbacks and checks three results: the current state,
 * the ids raised to subscribers and the error log. CreateManager subscribes a recorder before a
 * test sees the manager, so m_events holds the ids raised since then, or since the test last
 * cleared it. The accepted ids come from the content library that is current when the manager is
 * created, so the tests that swap the list call UseContent before CreateManager. The previous
 * state is checked indirectly, by rolling back and looking at where the manager lands.
 */
#include "core/StateManager.h"

#include "support/CoreTestSupport.h"

#include <string>
#include <vector>

using Vexa::Core::StateManager;

namespace
{
    class StateManagerTest : public coretest::CoreTest
    {
    protected:
        StateManager* CreateManager()
        {
            StateManager* manager = GetScene().CreateGameObject("StateManager")->AddComponent<StateManager>();
            // The recorder is the first subscriber, so handlers that a test adds later run after
            // it.
            manager->OnStateChanged.Subscribe([this](const std::string& id) { m_events.push_back(id); });
            return manager;
        }

        std::vector<std::string> m_events;
    };

    // Tests append the refused id to this prefix. The early rollback compares the bare prefix,
    // because the id refused there is empty.
    const std::string c_Unknown = "[StateManager] Unknown State Id : ";
}

TEST_F(StateManagerTest, HasNoStateUntilTheFirstChange)
{
    StateManager* manager = CreateManager();
    EXPECT_EQ(manager->CurrentState(), "");
    EXPECT_TRUE(m_events.empty());
    EXPECT_EQ(m_log.Count(engine::LogLevel::Error), 0);
}

TEST_F(StateManagerTest, ChangeFromMenuToGameRaisesOneEventWithTheNewState)
{
    StateManager* manager = CreateManager();
    manager->ChangeState("menu");
    m_events.clear();

    manager->ChangeState("game");

    EXPECT_EQ(manager->CurrentState(), "game");
    EXPECT_EQ(m_events, (std::vector<std::string>{"game"}));
    manager->RollbackState();
    EXPECT_EQ(manager->CurrentState(), "menu") << "the previous state was menu";
}

TEST_F(StateManagerTest, UnknownIdIsRefusedWithTheErrorAndChangesNothing)
{
    StateManager* manager = CreateManager();
    manager->ChangeState("menu");
    manager->ChangeState("game");
    m_events.clear();

    // A refusal must leave both the current and the previous state alone. If "game" were stored as
    // previous before the id is checked, the rollback below would land on "game" instead of
    // "menu".
    manager->ChangeState("paused");

    EXPECT_TRUE(m_log.Contains(c_Unknown + "paused", engine::LogLevel::Error));
    EXPECT_EQ(manager->CurrentState(), "game");
    EXPECT_TRUE(m_events.empty());
    manager->RollbackState();
    EXPECT_EQ(manager->CurrentState(), "menu") << "the previous state is untouched";
}

TEST_F(StateManagerTest, CapitalisedMenuIsNotAState)
{
    StateManager* manager = CreateManager();
    // Ids are matched by case: "menu" is accepted in the other tests, while "Menu" is refused and
    // the state stays empty.
    manager->ChangeState("Menu");
    EXPECT_TRUE(m_log.Contains(c_Unknown + "Menu", engine::LogLevel::Error));
    EXPECT_EQ(manager->CurrentState(), "");
    EXPECT_TRUE(m_events.empty());
}

TEST_F(StateManagerTest, ChangeToTheCurrentStateIsAcceptedAndRaisedAgain)
{
    StateManager* manager = CreateManager();
    manager->ChangeState("game");
    manager->ChangeState("menu");

    // A change to the same state is not filtered out. The previous state moves from "game" to
    // "menu" as well, so the rollback goes from menu to menu.
    manager->ChangeState("menu");

    EXPECT_EQ(m_events, (std::vector<std::string>{"game", "menu", "menu"}));
    manager->RollbackState();
    EXPECT_EQ(manager->CurrentState(), "menu") << "the previous state became menu";
}

TEST_F(StateManagerTest, RollbackGoesBackAndASecondRollbackReturns)
{
    StateManager* manager = CreateManager();
    manager->ChangeState("menu");
    manager->ChangeState("game");

    manager->RollbackState();
    EXPECT_EQ(manager->CurrentState(), "menu");
    // A rollback swaps current and previous: game/menu becomes menu/game, and the second call
    // swaps them back. Each one raises its event like an ordinary change.
    manager->RollbackState();
    EXPECT_EQ(manager->CurrentState(), "game");
    EXPECT_EQ(m_events, (std::vector<std::string>{"menu", "game", "menu", "game"}));
}

TEST_F(StateManagerTest, RollbackBeforeASecondChangeIsRefusedAsAnUnknownId)
{
    StateManager* manager = CreateManager();
    manager->ChangeState("menu");
    m_events.clear();

    // After a single change the previous state is still the empty one from the start, so the
    // rollback asks for an empty id and is refused by the same check as an unknown one.
    manager->RollbackState();

    // This has to be an ASSERT, since back() on the next line needs at least one captured line.
    ASSERT_EQ(m_log.Count(engine::LogLevel::Error), 1);
    EXPECT_EQ(m_log.Lines().back().Text, c_Unknown);
    EXPECT_EQ(manager->CurrentState(), "menu");
    EXPECT_TRUE(m_events.empty());
}

TEST_F(StateManagerTest, EveryTransitionBetweenListedStatesIsAllowed)
{
    StateManager* manager = CreateManager();
    // Starts from no state and enters "failed" and "success" twice, each time from a different
    // state: failed from none and from game, success from failed and from menu.
    const std::vector<std::string> path = {"failed", "success", "game", "failed", "menu", "success"};
    for (const std::string& id : path)
        manager->ChangeState(id);
    EXPECT_EQ(m_events, path);
    EXPECT_EQ(m_log.Count(engine::LogLevel::Error), 0);
}

TEST_F(StateManagerTest, HandlersRunInSubscriptionOrderBeforeChangeStateReturns)
{
    StateManager* manager = CreateManager();
    std::vector<std::string> order;
    manager->OnStateChanged.Subscribe([&](const std::string& id) { order.push_back("second:" + id); });
    manager->OnStateChanged.Subscribe([&](const std::string& id) {
        // Reading the state inside the handler shows that it is already updated when the event is
        // raised.
        order.push_back("third:" + id + ":" + manager->CurrentState());
    });

    manager->ChangeState("game");

    EXPECT_EQ(m_events, (std::vector<std::string>{"game"}));
    EXPECT_EQ(order, (std::vector<std::string>{"second:game", "third:game:game"}));
}

TEST_F(StateManagerTest, HandlerThatChangesStateAgainLeavesLaterHandlersWithTheirOwnId)
{
    StateManager* manager = CreateManager();
    std::vector<std::string> seen;
    manager->OnStateChanged.Subscribe([&](const std::string& id) {
        // The nested change runs through the handlers before the outer one reaches the last of
        // them, so "menu" is seen before "success". The test on the id also stops the handler from
        // calling itself without end.
        if (id == "success")
            manager->ChangeState("menu");
    });
    manager->OnStateChanged.Subscribe([&](const std::string& id) { seen.push_back(id); });

    manager->ChangeState("success");

    EXPECT_EQ(manager->CurrentState(), "menu");
    EXPECT_EQ(seen, (std::vector<std::string>{"menu", "success"}));
}

TEST_F(StateManagerTest, WithoutTheStateListTheErrorIsLoggedAndEveryChangeIsRefused)
{
    coretest::TempFolder emptyContent;
    // Must come before CreateManager, because the missing list is already logged when that
    // returns.
    UseContent(emptyContent.Path());
    StateManager* manager = CreateManager();
    EXPECT_TRUE(m_log.Contains("StateIds file not found in Resources", engine::LogLevel::Error));

    manager->ChangeState("menu");

    EXPECT_TRUE(m_log.Contains(c_Unknown + "menu", engine::LogLevel::Error));
    EXPECT_EQ(manager->CurrentState(), "");
    EXPECT_TRUE(m_events.empty());
}

TEST_F(StateManagerTest, StatesComeFromTheLoadedListNotTheDefaults)
{
    coretest::TempFolder content;
    // Leaves out "game", which the real content accepts, so its refusal below shows that no
    // built-in ids are mixed in.
    content.Write("resources/StateIds.json", R"({"type": "StateIds", "Ids": ["intro", "menu"]})");
    UseContent(content.Path());
    StateManager* manager = CreateManager();

    manager->ChangeState("intro");
    manager->ChangeState("game");

    EXPECT_EQ(manager->CurrentState(), "intro");
    EXPECT_TRUE(m_log.Contains(c_Unknown + "game", engine::LogLevel::Error));
}
