#include "engine/prefs/Prefs.h"

#include "engine/prefs/PreferenceStore.h"

namespace engine
{
    namespace
    {
        PreferenceStore* s_store = nullptr;

        PreferenceStore& FallbackStore()
        {
            // Built on first use, so that a run which sets its own store never creates this one.
            static PreferenceStore s_memoryStore = PreferenceStore::OpenInMemory();
            return s_memoryStore;
        }
    }

    PreferenceStore& Prefs::Store() { return s_store ? *s_store : FallbackStore(); }

    void Prefs::SetStore(PreferenceStore* store) { s_store = store; }
}
