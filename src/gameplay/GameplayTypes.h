#pragma once

/// Registers every gameplay component and asset with the type registry, so content can name them.
void RegisterGameplayTypes();
