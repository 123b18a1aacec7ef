/*
 * Exercises the job queue, the per-service failure marks and the call observer, all reached
 * through static functions, so whatever one test leaves behind is seen by the next. Posted jobs
 * wait until a pump runs them on the calling thread. The dispatcher tests share a fixture that
 * empties the queue, while the failure and observer tests clear their own state.
 */
#include "engine/services/ServiceDispatcher.h"
#include "engine/services/ServiceFailures.h"
#include "engine/services/ServiceObserver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::ServiceDispatcher;
using engine::ServiceFailures;

namespace
{
    // The jobs in these tests capture locals by reference. Clearing at teardown matters because a
    // job left over from a failed test would otherwise run later against variables that no longer
    // exist.
    class ServiceDispatcherTest : public ::testing::Test
    {
    protected:
        void SetUp() override { ServiceDispatcher::Clear(); }
        void TearDown() override { ServiceDispatcher::Clear(); }
    };
}

TEST_F(ServiceDispatcherTest, PumpRunsPostedJobsInPostingOrder)
{
    std::vector<int> ran;
    ServiceDispatcher::Post([&] { ran.push_back(1); });
    ServiceDispatcher::Post([&] { ran.push_back(2); });
    ServiceDispatcher::Post([&] { ran.push_back(3); });
    EXPECT_TRUE(ran.empty());

    EXPECT_EQ(ServiceDispatcher::Pump(), 3u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    // A job leaves the queue when it runs, so a second pump finds nothing and the list stays at
    // three entries.
    EXPECT_EQ(ServiceDispatcher::Pump(), 0u);
    EXPECT_EQ(ran.size(), 3u);
}

TEST_F(ServiceDispatcherTest, JobPostedDuringPumpWaitsForTheNextPump)
{
    std::vector<std::string> ran;
    ServiceDispatcher::Post([&] {
        ran.push_back("first");
        // Posting from inside a running job must neither extend the current pump nor disturb its
        // iteration. Otherwise a job that reposts itself would keep one pump going forever.
        ServiceDispatcher::Post([&] { ran.push_back("posted by first"); });
    });
    ServiceDispatcher::Post([&] { ran.push_back("second"); });

    ServiceDispatcher::Pump();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(ServiceDispatcher::Pending(), 1u);

    ServiceDispatcher::Pump();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "posted by first"}));
}

TEST_F(ServiceDispatcherTest, ClearDropsWaitingJobsWithoutRunningThem)
{
    bool ran = false;
    ServiceDispatcher::Post([&] { ran = true; });
    ServiceDispatcher::Clear();
    EXPECT_EQ(ServiceDispatcher::Pending(), 0u);
    // Pumping after the clear shows that the job was really dropped, not just left out of the
    // pending count.
    ServiceDispatcher::Pump();
    EXPECT_FALSE(ran);
}

TEST(ServiceFailures, MarksOnlyTheNamedService)
{
    ServiceFailures::Clear();
    ASSERT_TRUE(ServiceFailures::SetFailing("firebase_analytics"));
    EXPECT_TRUE(ServiceFailures::IsFailing("firebase_analytics"));
    EXPECT_FALSE(ServiceFailures::IsFailing("facebook_analytics"));
    ServiceFailures::Clear();
    EXPECT_FALSE(ServiceFailures::IsFailing("firebase_analytics"));
}

class ServiceFailuresRefusal : public ::testing::TestWithParam<const char*>
{
};

TEST_P(ServiceFailuresRefusal, RefusesAServiceThatCannotFailNamingIt)
{
    ServiceFailures::Clear();
    engine::ServiceResult result = ServiceFailures::SetFailing(GetParam());
    EXPECT_FALSE(result.Ok);
    // The refusal has to quote the name as it was given, so a mistyped service can be spotted from
    // the message alone.
    EXPECT_NE(result.Message.find(std::string("'") + GetParam() + "'"), std::string::npos) << result.Message;
    EXPECT_FALSE(ServiceFailures::IsFailing(GetParam()));
}

// The capitalised variant of an accepted name is here because matching is case-sensitive.
INSTANTIATE_TEST_SUITE_P(Names, ServiceFailuresRefusal,
                         ::testing::Values("game_analytics", "facebook", "Firebase_Analytics", ""));

TEST(ServiceObserver, HookMayClearItselfWhileItRuns)
{
    int calls = 0;
    engine::ServiceObserver::Set([&](const engine::ServiceCall& call) {
        ++calls;
        EXPECT_EQ(call.Call, "Probe");
        // This replaces the very callable that is executing, so the observer must keep it alive
        // until it returns. The second notification then finds no hook, which leaves the count at
        // 1.
        engine::ServiceObserver::Clear();
    });
    engine::ServiceObserver::Notify({"game_analytics", "Probe", "{}"});
    engine::ServiceObserver::Notify({"game_analytics", "Probe", "{}"});
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(engine::ServiceObserver::IsSet());
}
