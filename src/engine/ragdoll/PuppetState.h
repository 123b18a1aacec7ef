#pragma once

namespace engine
{
    /// Whether a ragdoll puppet holds itself up.
    enum class PuppetState
    {
        /// The muscles follow the animation (how closely depends on the `PuppetMode`).
        Alive,
        /// The muscles are off: the body falls limp under gravity.
        Dead,
    };
}
