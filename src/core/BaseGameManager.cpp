/*
 * Ties the game manager to the state event and to the saved level. `Start` subscribes a handler
 * before it asks for the first state, and `OnDestroy` takes that handler back through the manager
 * and handle remembered there. `CompleteLevel` works apart from both, through the save singleton.
 */
#include "core/BaseGameManager.h"

#include "core/SaveManager.h"
#include "core/StateManager.h"
#include "engine/time/Time.h"

namespace Vexa::Core
{
    void BaseGameManager::Start()
    {
        engine::Time::SetTargetFrameRate(m_targetFramerate);
        StateManager* stateManager = StateManager::Instance();
        if (!stateManager)
            return;
        // The handle guards against a manager destroyed while the state manager lives on.
        engine::Ref<BaseGameManager> self(this);
        m_stateSubscription = stateManager->OnStateChanged.Subscribe([self](const std::string& stateId) {
            if (self)
                self->OnStateChanged(stateId);
        });
        m_stateManager = stateManager;
        // Comes last, so that the handler and the remembered manager are in place when the state
        // changes.
        stateManager->ChangeState("menu");
    }

    void BaseGameManager::CompleteLevel(bool hasWon)
    {
        if (!hasWon)
            return;
        if (SaveManager* save = SaveManager::Instance())
            save->GoToNextLevel();
    }

    void BaseGameManager::OnStateChanged(const std::string& stateId) { (void)stateId; }

    void BaseGameManager::OnDestroy()
    {
        if (StateManager* stateManager = m_stateManager.Get())
            stateManager->OnStateChanged.Unsubscribe(m_stateSubscription);
        m_stateManager = nullptr;
        m_stateSubscription = {};
    }
}
