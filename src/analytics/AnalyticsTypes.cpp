/*
 * Makes `Vexa::Core::AnalyticsManager` known to the engine's type registry as "AnalyticsManager".
 */
#include "analytics/AnalyticsTypes.h"

#include "analytics/AnalyticsManager.h"
#include "engine/scene/Reflection.h"

void RegisterAnalyticsTypes()
{
    engine::TypeRegistry::Get().RegisterComponent<Vexa::Core::AnalyticsManager>("AnalyticsManager");
}
