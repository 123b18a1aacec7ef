/*
 * Pins down the order in which an event calls its handlers and what happens when the list changes,
 * above all while a raise is running. Handlers append to a local list or counter, and the checks
 * compare that with the expected calls. The rules are that a handler added during a raise waits
 * for the next one, while a removed handler is skipped at once.
 */
#include "core/Event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Vexa::Core::Event;
using Vexa::Core::EventHandle;

TEST(Event, HandlersRunInSubscriptionOrderWithTheArgument)
{
    Event<const std::string&> changed;
    std::vector<std::string> calls;
    changed.Subscribe([&](const std::string& id) { calls.push_back("a:" + id); });
    changed.Subscribe([&](const std::string& id) { calls.push_back("b:" + id); });
    changed.Subscribe([&](const std::string& id) { calls.push_back("c:" + id); });

    changed.Invoke("game");

    EXPECT_EQ(calls, (std::vector<std::string>{"a:game", "b:game", "c:game"}));
}

TEST(Event, UnsubscribedHandlerIsNoLongerCalledAndOthersKeepTheirOrder)
{
    Event<> fired;
    std::vector<int> calls;
    fired.Subscribe([&] { calls.push_back(1); });
    EventHandle second = fired.Subscribe([&] { calls.push_back(2); });
    fired.Subscribe([&] { calls.push_back(3); });

    fired.Unsubscribe(second);
    fired.Invoke();

    EXPECT_EQ(calls, (std::vector<int>{1, 3}));
    EXPECT_EQ(fired.HandlerCount(), 2u);
}

TEST(Event, UnsubscribingTwiceOrWithAnEmptyHandleChangesNothing)
{
    Event<> fired;
    int calls = 0;
    EventHandle first = fired.Subscribe([&] { ++calls; });
    fired.Subscribe([&] { ++calls; });

    fired.Unsubscribe(first);
    fired.Unsubscribe(first);
    fired.Unsubscribe(EventHandle{});
    fired.Invoke();

    // One call left means that the used handle and the empty one removed nothing more; the second
    // handler was not taken in place of the first.
    EXPECT_EQ(calls, 1);
}

TEST(Event, HandlerSubscribedDuringARaiseFirstRunsOnTheNextRaise)
{
    Event<> fired;
    std::vector<std::string> calls;
    // Without this flag each raise would subscribe another "late" handler and the handler list
    // would keep growing.
    bool added = false;
    fired.Subscribe([&] {
        calls.push_back("first");
        if (!added)
        {
            added = true;
            fired.Subscribe([&] { calls.push_back("late"); });
        }
    });

    fired.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));

    fired.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "first", "late"}));
}

TEST(Event, HandlerRemovedDuringARaiseIsSkippedFromThatMomentOn)
{
    Event<> fired;
    std::vector<int> calls;
    // Captured by reference while still empty and filled in further down, because the handler that
    // uses it has to be subscribed before the one it removes.
    EventHandle third;
    fired.Subscribe([&] {
        calls.push_back(1);
        fired.Unsubscribe(third);
    });
    fired.Subscribe([&] { calls.push_back(2); });
    third = fired.Subscribe([&] { calls.push_back(3); });

    fired.Invoke();

    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    EXPECT_EQ(fired.HandlerCount(), 2u);
}

TEST(Event, HandlerThatRemovesItselfFinishesItsCallAndLeavesTheRestRunning)
{
    Event<int> fired;
    std::vector<std::string> calls;
    EventHandle self;
    std::string captured = "self";
    // `captured` is copied into the function object while the rest is held by reference. If
    // removal destroyed the function at once, the string read below would be gone in the middle of
    // the call.
    self = fired.Subscribe([&, captured](int value) {
        fired.Unsubscribe(self);
        // Reads its own capture after removal: the function must still be alive.
        calls.push_back(captured + std::to_string(value));
    });
    fired.Subscribe([&](int value) { calls.push_back("other" + std::to_string(value)); });

    fired.Invoke(1);
    fired.Invoke(2);

    EXPECT_EQ(calls, (std::vector<std::string>{"self1", "other1", "other2"}));
}

TEST(Event, ClearRemovesEveryHandlerIncludingOnesAddedDuringARaise)
{
    Event<> fired;
    int calls = 0;
    fired.Subscribe([&] {
        ++calls;
        fired.Subscribe([&] { ++calls; });
        fired.Clear();
    });
    fired.Subscribe([&] { ++calls; });

    fired.Invoke();
    fired.Invoke();

    // The first handler counts 1, adds another and clears the list. The second handler is then
    // skipped in the same raise, and the next raise finds nobody to call.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(fired.HandlerCount(), 0u);
}
