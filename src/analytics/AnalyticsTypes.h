#pragma once

/// Registers the analytics start-up component with the engine's type registry.
void RegisterAnalyticsTypes();
