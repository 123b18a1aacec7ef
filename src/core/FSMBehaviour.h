#pragma once

#include "core/IState.h"
#include "engine/scene/Behaviour.h"

namespace Vexa::Tools::FSM
{
    /// Base of behaviours run by a state machine whose states are objects. No state at creation;
    /// each frame the current state gets its `Update`. The states are borrowed, not owned.
    class FSMBehaviour : public engine::Behaviour
    {
    public:
        /// Exits the current state (if any), then enters `newState`, even when it is the same one.
        virtual void ChangeState(IState* newState);
        /// Updates the current state.
        void Update() override;

    protected:
        IState* m_currentState = nullptr;
    };
}
