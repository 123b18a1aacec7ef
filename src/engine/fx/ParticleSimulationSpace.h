#pragma once

namespace engine
{
    /// Where live particles are kept: relative to the system's object (they move with it) or in
    /// the world (they stay where they were emitted, as a trail does).
    enum class ParticleSimulationSpace
    {
        Local,
        World,
    };
}
