/*
 * Checks the named delayed calls of a behaviour: when they run, how they are cancelled, and what
 * ends them. Each test queues lambdas on m_owner and advances the engine; RunFrames moves 1/60 s
 * of game time a frame, so a delay of 0.5 s is 30 frames.
 */
#include "support/SceneTest.h"

using scenetest::LifecycleProbe;

namespace
{
    class Invokes : public scenetest::SceneTest
    {
    protected:
        // The base class is built before this initializer runs, so the scene is already there to
        // create the owner in.
        LifecycleProbe* m_owner = GetScene().CreateGameObject("Owner")->AddComponent<LifecycleProbe>();
        int m_calls = 0;
    };
}

TEST_F(Invokes, DelayedCallRunsOnceWhenItsGameTimeHasPassed)
{
    m_owner->Invoke("Explode", 0.5f, [this] { ++m_calls; });
    EXPECT_TRUE(m_owner->IsInvoking("Explode"));

    m_engine.RunFrames(29);
    EXPECT_EQ(m_calls, 0);
    m_engine.RunFrames(1);
    EXPECT_EQ(m_calls, 1);
    EXPECT_FALSE(m_owner->IsInvoking("Explode"));
    m_engine.RunFrames(60);
    EXPECT_EQ(m_calls, 1);
}

TEST_F(Invokes, RepeatingCallRunsAfterItsDelayThenAtItsRate)
{
    m_owner->InvokeRepeating("Pulse", 0.5f, 0.25f, [this] { ++m_calls; });

    m_engine.RunFrames(60);
    EXPECT_EQ(m_calls, 3) << "at 0.5, 0.75 and 1.0 s";
    EXPECT_TRUE(m_owner->IsInvoking("Pulse"));
}

TEST_F(Invokes, CancelByNameStopsOnlyThatName)
{
    int other = 0;
    m_owner->InvokeRepeating("Pulse", 0.1f, 0.1f, [this] { ++m_calls; });
    m_owner->Invoke("Other", 0.5f, [&] { ++other; });
    m_engine.RunFrames(12);
    ASSERT_EQ(m_calls, 2);

    m_owner->CancelInvoke("Pulse");
    // Frame 42 is reached here, past the 30 that Other needs, while Pulse would have run five more
    // times.
    m_engine.RunFrames(30);

    EXPECT_EQ(m_calls, 2);
    EXPECT_FALSE(m_owner->IsInvoking("Pulse"));
    EXPECT_EQ(other, 1);
}

TEST_F(Invokes, CancelWithoutANameStopsEveryPendingCall)
{
    m_owner->Invoke("A", 0.1f, [this] { ++m_calls; });
    m_owner->Invoke("B", 0.2f, [this] { ++m_calls; });
    m_owner->CancelInvoke();
    m_engine.RunFrames(30);
    EXPECT_EQ(m_calls, 0);
}

TEST_F(Invokes, DelayedCallsWaitInGameTimeAndEndWithTheirBehaviour)
{
    m_owner->Invoke("Explode", 0.1f, [this] { ++m_calls; });
    engine::Time::SetTimeScale(0.0f);
    m_engine.RunFrames(30);
    EXPECT_EQ(m_calls, 0);
    // Time must run again before the owner goes, or the last check would hold merely because the
    // clock stands still.
    engine::Time::SetTimeScale(1.0f);

    engine::DestroyImmediate(&m_owner->GetGameObject());
    m_engine.RunFrames(30);
    EXPECT_EQ(m_calls, 0);
}

TEST_F(Invokes, CallsDueInTheSameFrameRunEarliestFirst)
{
    std::string order;
    m_owner->Invoke("Late", 0.05f, [&] { order += "late "; });
    m_owner->Invoke("Early", 0.02f, [&] { order += "early "; });
    // One long tick makes both calls due together. Late was queued first, so the order must come
    // from the due times.
    m_engine.Tick(0.1f);
    EXPECT_EQ(order, "early late ");
}
