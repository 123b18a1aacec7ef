/*
 * Makes the two navigation component types known to the shared type registry, each under its own
 * class name.
 */
#include "engine/nav/NavTypes.h"

#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshLink.h"
#include "engine/scene/Reflection.h"

namespace engine
{
    void RegisterNavTypes()
    {
        TypeRegistry& registry = TypeRegistry::Get();
        registry.RegisterComponent<NavMeshAgent>("NavMeshAgent");
        registry.RegisterComponent<NavMeshLink>("NavMeshLink");
    }
}
