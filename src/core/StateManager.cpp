#include "core/StateManager.h"

#include "engine/assets/Resources.h"
#include "engine/log/Log.h"

namespace Vexa::Core
{
    void StateManager::Awake()
    {
        SingletonMB<StateManager>::Awake();
        m_ids = engine::Resources::Load<StateIds>("StateIds");
        if (!m_ids)
            engine::Log::Error("StateIds file not found in Resources");
    }

    void StateManager::ChangeState(std::string_view stateId)
    {
        // Without a list nothing is a state, so every change is refused.
        if (!m_ids || !m_ids->Exists(stateId))
        {
            engine::Log::Error(std::string("[StateManager] Unknown State Id : ").append(stateId));
            return;
        }
        // Handlers may change the state again; each raise carries the id it was raised for.
        std::string newState(stateId);
        m_previousState = std::move(m_currentState);
        m_currentState = newState;
        OnStateChanged.Invoke(newState);
    }

    void StateManager::RollbackState()
    {
        // A copy: the change overwrites the previous state.
        std::string previous = m_previousState;
        ChangeState(previous);
    }
}
