#pragma once

/// Registers the user interface with the engine's type registry: the canvas layer's components,
/// the view manager, the screens, pop-ups and widgets, the "ViewIds" list and the state-to-view
/// record, and the methods that content binds to button clicks. Call once before content is
/// loaded; calling again refreshes the tables.
void RegisterUiTypes();
