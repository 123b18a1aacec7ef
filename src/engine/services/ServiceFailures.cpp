/*
 * Keeps one process-wide flag per listed service, found by the position of its id; setting refuses
 * an unlisted id, while reading reports it as not failing.
 */
#include "engine/services/ServiceFailures.h"

#include <string>

namespace engine
{
    namespace
    {
        // Only the services whose start can fail on a device; the GameAnalytics client starts inline.
        constexpr std::string_view c_FailableServices[] = {"facebook_analytics", "firebase_analytics"};

        struct FailureState
        {
            // Flag i belongs to entry i of c_FailableServices, so the array grows with that list
            // and reordering needs no change here.
            bool Failing[std::size(c_FailableServices)] = {};
        };

        FailureState& State()
        {
            static FailureState s_state;
            return s_state;
        }

        // Matches the whole id, case included: "firebase_analytics" gives 1, "game_analytics"
        // gives -1.
        int IndexOf(std::string_view serviceId)
        {
            for (size_t i = 0; i < std::size(c_FailableServices); ++i)
            {
                if (c_FailableServices[i] == serviceId)
                    return static_cast<int>(i);
            }
            return -1;
        }
    }

    ServiceResult ServiceFailures::SetFailing(std::string_view serviceId)
    {
        int index = IndexOf(serviceId);
        if (index < 0)
        {
            return {false, "unknown analytics service '" + std::string(serviceId) +
                               "': expected facebook_analytics or firebase_analytics"};
        }
        State().Failing[index] = true;
        return {};
    }

    bool ServiceFailures::IsFailing(std::string_view serviceId)
    {
        int index = IndexOf(serviceId);
        // The sign test must come first, so that -1 is never used as an index.
        return index >= 0 && State().Failing[index];
    }

    void ServiceFailures::Clear() { State() = FailureState{}; }
}
