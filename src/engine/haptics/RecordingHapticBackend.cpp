/*
 * Counts the recorded requests of one kind by scanning the whole list on each call.
 */
#include "engine/haptics/RecordingHapticBackend.h"

#include <algorithm>

namespace engine
{
    int RecordingHapticBackend::Count(HapticRequestKind kind) const
    {
        return static_cast<int>(
            std::count_if(m_requests.begin(), m_requests.end(), [kind](const HapticRequest& r) { return r.Kind == kind; }));
    }
}
