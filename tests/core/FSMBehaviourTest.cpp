/*
 * Checks the order in which a state machine calls Enter, Update and Exit on its states. Two probe
 * states write "name.method" into one list, so the calls of both can be compared as a single
 * sequence. ChangeState acts at once, while Update comes from the engine's frames.
 */
#include "core/FSMBehaviour.h"

#include "support/CoreTestSupport.h"

#include <string>
#include <vector>

using Vexa::Tools::FSM::FSMBehaviour;
using Vexa::Tools::FSM::IState;

namespace
{
    class ProbeState : public IState
    {
    public:
        // The list is shared by reference and must outlive the state.
        ProbeState(std::string name, std::vector<std::string>& calls) : m_name(std::move(name)), m_calls(calls) {}
        void Enter() override { m_calls.push_back(m_name + ".Enter"); }
        void Update() override { m_calls.push_back(m_name + ".Update"); }
        void Exit() override { m_calls.push_back(m_name + ".Exit"); }

    private:
        std::string m_name;
        std::vector<std::string>& m_calls;
    };

    class FSMBehaviourTest : public coretest::CoreTest
    {
    protected:
        FSMBehaviour* m_machine = GetScene().CreateGameObject("Machine")->AddComponent<FSMBehaviour>();
        // Has to be declared before the two states, since members are initialised in this order
        // and both states bind to the list.
        std::vector<std::string> m_calls;
        ProbeState m_a{"A", m_calls};
        ProbeState m_b{"B", m_calls};
    };
}

TEST_F(FSMBehaviourTest, WithoutAStateFramesDoNothing)
{
    m_engine.RunFrames(3);
    EXPECT_TRUE(m_calls.empty());
}

TEST_F(FSMBehaviourTest, FirstChangeOnlyEntersTheNewState)
{
    m_machine->ChangeState(&m_a);
    EXPECT_EQ(m_calls, (std::vector<std::string>{"A.Enter"}));
}

TEST_F(FSMBehaviourTest, ChangeExitsTheOldStateBeforeEnteringTheNewOne)
{
    m_machine->ChangeState(&m_a);
    m_machine->ChangeState(&m_b);
    EXPECT_EQ(m_calls, (std::vector<std::string>{"A.Enter", "A.Exit", "B.Enter"}));
}

TEST_F(FSMBehaviourTest, ChangeToTheCurrentStateExitsAndEntersItAgain)
{
    m_machine->ChangeState(&m_a);
    m_machine->ChangeState(&m_a);
    // Changing to the same state is not skipped: it leaves and enters again, so a state can be
    // restarted this way.
    EXPECT_EQ(m_calls, (std::vector<std::string>{"A.Enter", "A.Exit", "A.Enter"}));
}

TEST_F(FSMBehaviourTest, EachFrameUpdatesOnlyTheCurrentState)
{
    m_machine->ChangeState(&m_a);
    m_engine.RunFrames(2);
    m_machine->ChangeState(&m_b);
    m_engine.RunFrames(1);
    EXPECT_EQ(m_calls, (std::vector<std::string>{"A.Enter", "A.Update", "A.Update", "A.Exit", "B.Enter", "B.Update"}));
}

TEST_F(FSMBehaviourTest, ChangeWithoutAStateLeavesTheOldOneAndLogsTheCallerError)
{
    m_machine->ChangeState(&m_a);
    m_machine->ChangeState(nullptr);
    m_engine.RunFrames(1);
    // Passing null still exits the old state, and the machine then has none: the frame after it
    // adds no "A.Update". The change and the frame together log a single error.
    EXPECT_EQ(m_calls, (std::vector<std::string>{"A.Enter", "A.Exit"}));
    EXPECT_EQ(m_log.Count(engine::LogLevel::Error), 1);
}
