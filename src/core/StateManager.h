#pragma once

#include "core/Event.h"
#include "core/SingletonMB.h"
#include "core/StateIds.h"

#include <memory>
#include <string>
#include <string_view>

namespace Vexa::Core
{
    /// Holds the game state, one id of the "StateIds" list ("menu", "game", "success", "failed"),
    /// and raises `OnStateChanged` after every accepted change. Any listed id may follow any other;
    /// a change to the current state is accepted and raised again.
    class StateManager : public SingletonMB<StateManager>
    {
    public:
        /// Raised after every accepted change with the new state id; handlers run in subscription
        /// order before `ChangeState` returns.
        Event<const std::string&> OnStateChanged;

        /// Registers the singleton, then loads the "StateIds" list.
        void Awake() override;

        /// Enters `stateId` when the list has it; otherwise logs "[StateManager] Unknown State Id : "
        /// with the id and changes nothing.
        void ChangeState(std::string_view stateId);
        /// Changes back to the state before the last accepted change; before a second change there is
        /// none, and the change is refused as an unknown id.
        void RollbackState();
        /// The current state id; empty until the first change.
        const std::string& CurrentState() const { return m_currentState; }

        template <class B>
        static void Reflect(engine::TypeBuilder<B>& b)
        {
            SingletonMB<StateManager>::Reflect(b);
        }

    private:
        std::shared_ptr<StateIds> m_ids;
        std::string m_currentState;
        std::string m_previousState; // empty until the second change
    };
}
