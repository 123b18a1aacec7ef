/*
 * Checks the coroutines that behaviours start by name: when they resume, how they nest, and what
 * stops them. The small routines at the top write "tag:step" entries into the shared journal
 * around each wait, and the tests run frames and compare the entries. A routine belongs to the
 * behaviour that started it and ends with its deactivation or destruction. RunFrames advances 1/60
 * s a frame, so a wait of 0.1 s takes 6 frames.
 */
#include "support/SceneTest.h"

#include "engine/scene/Routine.h"

#include <string>

using scenetest::Calls;
using scenetest::Journal;
using scenetest::LifecycleProbe;

namespace
{
    // The coroutine keeps the bare tag pointer across its waits, so the text must outlive the
    // routine; the tests pass string literals. The colon in each entry is what TakeRoutineCalls
    // looks for.
    engine::Routine Steps(const char* tag, float seconds)
    {
        Journal().push_back(std::string(tag) + ":begin");
        co_await engine::WaitSeconds{seconds};
        Journal().push_back(std::string(tag) + ":after");
        co_await engine::WaitSeconds{seconds};
        Journal().push_back(std::string(tag) + ":end");
    }

    engine::Routine RealSteps(const char* tag, float seconds)
    {
        co_await engine::WaitRealSeconds{seconds};
        Journal().push_back(std::string(tag) + ":real");
    }

    engine::Routine Child()
    {
        Journal().push_back("child:begin");
        co_await engine::NextFrame{};
        Journal().push_back("child:end");
    }

    // Awaiting Child() runs it as part of this routine, so it is not counted or stopped under a
    // name of its own.
    engine::Routine Parent()
    {
        Journal().push_back("parent:begin");
        co_await Child();
        Journal().push_back("parent:after-child");
        co_await engine::NextFrame{};
        Journal().push_back("parent:end");
    }

    // Waits before each entry, so nothing is written at the start and entries 0, 1 and 2 fall in
    // the three frames that follow.
    engine::Routine EveryFrame(const char* tag)
    {
        for (int i = 0; i < 3; ++i)
        {
            co_await engine::NextFrame{};
            Journal().push_back(std::string(tag) + ":" + std::to_string(i));
        }
    }

    engine::Routine AtEndsOfFrames(const char* tag)
    {
        for (int i = 0; i < 2; ++i)
        {
            co_await engine::EndOfFrame{};
            Journal().push_back(std::string(tag) + ":" + std::to_string(i));
        }
    }

    /// At the end of the next frame, starts another routine that also waits for ends of frames.
    engine::Routine StartsLate(LifecycleProbe* owner)
    {
        co_await engine::EndOfFrame{};
        Journal().push_back("starter:end");
        // Starts the new routine while ends of frames are being served; its first wait must not be
        // satisfied by the same one.
        owner->StartRoutine("Late", AtEndsOfFrames("late"));
    }

    class Routines : public scenetest::SceneTest
    {
    protected:
        /// The routine lines of the journal (tag:step), leaving out the probe's own calls.
        static Calls TakeRoutineCalls()
        {
            Calls out;
            // TakeJournal empties the journal, so the probe's calls that are filtered out here are
            // gone as well.
            for (const std::string& call : TakeJournal())
            {
                // Probe entries such as "Owner.Update" use a dot and no colon, which is what tells
                // them apart.
                if (call.find(':') != std::string::npos)
                    out.push_back(call);
            }
            return out;
        }

        LifecycleProbe* m_owner = GetScene().CreateGameObject("Owner")->AddComponent<LifecycleProbe>();
    };
}

TEST_F(Routines, StartRunsAtOnceUpToTheFirstWait)
{
    TakeJournal();
    m_owner->StartRoutine("Steps", Steps("a", 0.5f));
    EXPECT_EQ(TakeJournal(), (Calls{"a:begin"}));
    EXPECT_EQ(m_owner->RunningRoutineCount("Steps"), 1);
}

TEST_F(Routines, GameTimeWaitEndsAfterItsDurationOfFrames)
{
    m_owner->StartRoutine("Steps", Steps("a", 0.5f));
    TakeJournal();

    m_engine.RunFrames(29);
    EXPECT_TRUE(TakeRoutineCalls().empty());
    m_engine.RunFrames(1);
    EXPECT_EQ(TakeRoutineCalls(), (Calls{"a:after"}));
    // The second wait counts from the end of the first, so it ends 30 frames later, at frame 60.
    m_engine.RunFrames(29);
    EXPECT_TRUE(TakeRoutineCalls().empty());
    m_engine.RunFrames(1);
    EXPECT_EQ(TakeRoutineCalls(), (Calls{"a:end"}));
    EXPECT_EQ(m_owner->RunningRoutineCount("Steps"), 0);
}

TEST_F(Routines, StopByNameStopsEveryInstanceOfThatNameOnly)
{
    m_owner->StartRoutine("Steps", Steps("a", 0.1f));
    m_owner->StartRoutine("Steps", Steps("b", 0.1f));
    m_owner->StartRoutine("Other", Steps("c", 0.1f));
    LifecycleProbe* second = GetScene().CreateGameObject("Second")->AddComponent<LifecycleProbe>();
    // Same name but another owner: stopping "Steps" on m_owner must leave this one running.
    second->StartRoutine("Steps", Steps("d", 0.1f));
    TakeJournal();

    m_owner->StopRoutine("Steps");
    m_engine.RunFrames(6);

    EXPECT_EQ(TakeRoutineCalls(), (Calls{"c:after", "d:after"}));
    EXPECT_EQ(m_owner->RunningRoutineCount("Steps"), 0);
    // Routine c is in its second wait by now, so it still counts as running.
    EXPECT_EQ(m_owner->RunningRoutineCount("Other"), 1);
}

TEST_F(Routines, DeactivationEndsEveryRoutineForGood)
{
    m_owner->StartRoutine("Steps", Steps("a", 0.1f));
    m_owner->GetGameObject().SetActive(false);
    EXPECT_EQ(m_owner->RunningRoutineCount("Steps"), 0);

    // Activating again must not revive the routine; 30 frames would be ample for its 0.1 s waits
    // to show.
    m_owner->GetGameObject().SetActive(true);
    TakeJournal();
    m_engine.RunFrames(30);
    EXPECT_TRUE(TakeRoutineCalls().empty());
}

TEST_F(Routines, RoutineOnAnInactiveObjectDoesNotStart)
{
    m_owner->GetGameObject().SetActive(false);
    TakeJournal();
    m_owner->StartRoutine("Steps", Steps("a", 0.1f));
    // Not even "a:begin" is written: calling Steps only makes the coroutine, and its body first
    // runs when a start is accepted.
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_EQ(m_owner->RunningRoutineCount("Steps"), 0);
}

TEST_F(Routines, DestroyingTheOwnerEndsItsRoutines)
{
    m_owner->StartRoutine("Steps", Steps("a", 0.1f));
    engine::DestroyImmediate(&m_owner->GetGameObject());
    TakeJournal();
    m_engine.RunFrames(30);
    EXPECT_TRUE(TakeRoutineCalls().empty());
    // The owner no longer exists, so the engine's own count is asked instead of m_owner.
    EXPECT_EQ(m_engine.GetRoutines().RunningCount(), 0);
}

TEST_F(Routines, AwaitedRoutineRunsToItsEndBeforeTheParentGoesOn)
{
    TakeJournal();
    m_owner->StartRoutine("Parent", Parent());
    // Starting the parent carries straight on into the child, up to the child's first wait.
    EXPECT_EQ(TakeJournal(), (Calls{"parent:begin", "child:begin"}));

    Frame();
    // The parent goes on in the very frame in which the child ends, without losing one to the
    // hand-over.
    EXPECT_EQ(TakeJournal(), (Calls{"Owner.Start", "Owner.Update", "child:end", "parent:after-child"}));
    Frame();
    EXPECT_EQ(TakeJournal(), (Calls{"Owner.Update", "parent:end"}));
    EXPECT_EQ(m_owner->RunningRoutineCount("Parent"), 0);
}

TEST_F(Routines, StoppingTheParentAlsoEndsTheAwaitedChild)
{
    m_owner->StartRoutine("Parent", Parent());
    m_owner->StopRoutine("Parent");
    TakeJournal();
    m_engine.RunFrames(3);
    EXPECT_TRUE(TakeRoutineCalls().empty());
}

TEST_F(Routines, AtTimeScaleZeroGameTimeWaitsStandWhileRealTimeWaitsGoOn)
{
    m_owner->StartRoutine("Game", Steps("game", 0.1f));
    m_owner->StartRoutine("Real", RealSteps("real", 0.1f));
    engine::Time::SetTimeScale(0.0f);
    TakeJournal();

    // Two seconds of real time pass but no game time, so the real wait of 0.1 s ends and the other
    // does not move.
    m_engine.RunFrames(120);
    EXPECT_EQ(TakeRoutineCalls(), (Calls{"real:real"}));
    EXPECT_EQ(m_owner->RunningRoutineCount("Game"), 1);

    engine::Time::SetTimeScale(1.0f);
    // The full 0.1 s is still ahead of the game-time wait, hence exactly 6 frames.
    m_engine.RunFrames(6);
    EXPECT_EQ(TakeRoutineCalls(), (Calls{"game:after"}));
}

// Room made ahead must not change which routine runs when: the same journal with none, with less
// room than the routines take, and with plenty.
class RoutinesWithRoom : public Routines, public testing::WithParamInterface<int>
{
};

TEST_P(RoutinesWithRoom, KeepTheOrderTheyRunIn)
{
    // The room has to be made before the first start for the three cases to differ.
    m_engine.GetRoutines().Reserve(GetParam());
    m_owner->StartRoutine("A", EveryFrame("a"));
    m_owner->StartRoutine("B", EveryFrame("b"));
    m_owner->StartRoutine("C", EveryFrame("c"));
    // B's slot comes free and is the next taken; E takes a slot of its own after C's.
    m_owner->StopRoutine("B");
    m_owner->StartRoutine("D", EveryFrame("d"));
    m_owner->StartRoutine("E", EveryFrame("e"));
    m_owner->StartRoutine("Starter", StartsLate(m_owner));
    TakeJournal();

    Frame();
    // D runs second although it started after C, because routines run in slot order and it sits in
    // B's old slot.
    EXPECT_EQ(TakeRoutineCalls(), (Calls{"a:0", "d:0", "c:0", "e:0", "starter:end"}));
    // A routine started at the end of a frame waits for the end of the next.
    Frame();
    EXPECT_EQ(TakeRoutineCalls(), (Calls{"a:1", "d:1", "c:1", "e:1", "late:0"}));
    Frame();
    // The four frame routines write their last entry and late finishes at the end of this same
    // frame, so nothing is left running.
    EXPECT_EQ(TakeRoutineCalls(), (Calls{"a:2", "d:2", "c:2", "e:2", "late:1"}));
    EXPECT_EQ(m_engine.GetRoutines().RunningCount(), 0);
}

// No room, room for 2 of the five routines that are live at once after the starts, and more than
// enough.
INSTANTIATE_TEST_SUITE_P(Room, RoutinesWithRoom, testing::Values(0, 2, 64));
