#pragma once

namespace engine
{
    /// How `Rigidbody::AddForce` reads its vector.
    enum class ForceMode
    {
        /// A force in newtons, acting through the next physics step (mass matters).
        Force,
        /// An acceleration in m/s², acting through the next physics step (mass does not matter).
        Acceleration,
        /// An instantaneous impulse in N·s: the velocity changes by impulse / mass at once.
        Impulse,
        /// An instantaneous change of velocity in m/s, whatever the mass.
        VelocityChange,
    };
}
