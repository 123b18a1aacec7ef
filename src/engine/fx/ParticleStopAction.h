#pragma once

namespace engine
{
    /// What happens to a system's object once the system has stopped (emission over, last
    /// particle dead).
    enum class ParticleStopAction
    {
        None,
        Disable,
        Destroy,
    };
}
