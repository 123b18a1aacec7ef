#pragma once

/// Registers every gameplay component, record and asset type with the type registry.
void RegisterGameplayTypes();
