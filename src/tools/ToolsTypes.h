#pragma once

/// Registers the developer tools' components (frame-time display, gizmo, icon capture) with the
/// engine's type registry. Call once before content is loaded.
void RegisterToolsTypes();
