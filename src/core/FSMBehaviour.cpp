#include "core/FSMBehaviour.h"

#include "engine/log/Log.h"

namespace Vexa::Tools::FSM
{
    void FSMBehaviour::ChangeState(IState* newState)
    {
        if (m_currentState)
            m_currentState->Exit();
        m_currentState = newState;
        if (!newState)
        {
            // A caller error; the old state has been left all the same.
            engine::Log::Error("[FSMBehaviour] ChangeState called without a state");
            return;
        }
        newState->Enter();
    }

    void FSMBehaviour::Update()
    {
        if (m_currentState)
            m_currentState->Update();
    }
}
