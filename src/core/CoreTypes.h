#pragma once

/// Registers the framework core's components, assets and records with the engine's type registry
/// (state, save and game managers, the pool and its records, id lists, ranges). Call once before
/// content is loaded; calling again refreshes the tables.
void RegisterCoreTypes();
