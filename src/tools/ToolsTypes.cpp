/*
 * Ties each tool component type to the name string it is registered under, all in the one registry
 * that TypeRegistry::Get returns.
 */
#include "tools/ToolsTypes.h"

#include "engine/scene/Reflection.h"
#include "tools/FPSDisplay.h"
#include "tools/Gizmo.h"
#include "tools/IconCapture.h"

void RegisterToolsTypes()
{
    engine::TypeRegistry& registry = engine::TypeRegistry::Get();
    registry.RegisterComponent<Vexa::Tools::Monitoring::FPSDisplay>("FPSDisplay");
    registry.RegisterComponent<Gizmo>("Gizmo");
    registry.RegisterComponent<IconCapture>("IconCapture");
}
