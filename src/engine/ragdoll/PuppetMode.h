#pragma once

namespace engine
{
    /// How a living ragdoll puppet follows its animation.
    enum class PuppetMode
    {
        /// The bodies are moved by code to the animated pose exactly; hits do not move them.
        Kinematic,
        /// The bodies are simulated and driven towards the animated pose, so hits push them and
        /// they recover.
        Active,
    };
}
