#pragma once

#include "core/EventHandle.h"
#include "core/SingletonMB.h"

#include <string>

namespace Vexa::Core
{
    class StateManager;

    /// The framework's game manager, where the game's own logic starts. Before its first frame it
    /// asks for the frame rate, subscribes to the state event and enters "menu"; `CompleteLevel`
    /// advances the saved level on a win. The game derives its `GameManager` from it; the singleton
    /// is registered under `BaseGameManager`, so `Instance()` returns the derived manager.
    class BaseGameManager : public SingletonMB<BaseGameManager>
    {
    public:
        /// Sets the frame rate, then subscribes `OnStateChanged` and enters "menu" when a
        /// `StateManager` exists.
        void Start() override;
        /// On a win, advances the saved level by one. A loss changes nothing here.
        virtual void CompleteLevel(bool hasWon);
        /// Called on every state change once started. Empty here.
        virtual void OnStateChanged(const std::string& stateId);
        /// Takes the state handler back from the state manager it was given to.
        void OnDestroy() override;

        template <class B>
        static void Reflect(engine::TypeBuilder<B>& b)
        {
            SingletonMB<BaseGameManager>::Reflect(b);
            b.Field("m_targetFramerate", &BaseGameManager::m_targetFramerate);
        }

    private:
        /// Frame rate asked of the engine before the first frame. [Units: frames/s] [Default: 60]
        int m_targetFramerate = 60;
        // Handles are numbered per event, so the handle is only meaningful to the manager that
        // issued it, not to whichever state manager is registered when this one goes.
        engine::Ref<StateManager> m_stateManager;
        EventHandle m_stateSubscription;
    };
}
