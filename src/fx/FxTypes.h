#pragma once

/// Registers the effects subsystem's components, assets and records (particle registry and its
/// entries, particle id list, floating headshot text, haptic manager, camera managers and their
/// state-to-camera links) with the engine's type registry, together with the engine's effect and
/// virtual-camera types they build on. Call once before content is loaded; calling again
/// refreshes the tables.
void RegisterFxTypes();
