#pragma once

namespace Vexa::Tools::FSM
{
    /// One state of an `FSMBehaviour`. The owner of the machine owns its state objects.
    class IState
    {
    public:
        virtual ~IState() = default;
        /// The state has become current.
        virtual void Enter() = 0;
        /// Once per frame while current.
        virtual void Update() = 0;
        /// Another state replaces this one.
        virtual void Exit() = 0;
    };
}
