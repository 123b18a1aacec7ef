#pragma once

namespace engine
{
    /// Registers the navigation components (`NavMeshAgent`, `NavMeshLink`) with the type registry,
    /// so that content can author them. Call once before loading content.
    void RegisterNavTypes();
}
