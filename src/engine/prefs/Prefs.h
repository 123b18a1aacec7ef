#pragma once

namespace engine
{
    class PreferenceStore;

    /// The engine's current preference store. The application opens the store of its data folder and
    /// hands it over with `SetStore`; tests hand over one of their own. Until one is set (and again
    /// after `SetStore(nullptr)`), a process-wide in-memory store stands in, so callers always get a
    /// working store. The store set here is borrowed: its owner keeps it alive while it is current.
    class Prefs
    {
    public:
        /// The current store: the one set last, or the process-wide in-memory store.
        static PreferenceStore& Store();
        /// Makes `store` current; nullptr goes back to the process-wide in-memory store.
        static void SetStore(PreferenceStore* store);
    };
}
