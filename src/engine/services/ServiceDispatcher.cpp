/*
 * Jobs wait in one process-wide vector, which each pump swaps for an empty one, so a running job
 * can post or clear without disturbing the loop.
 */
#include "engine/services/ServiceDispatcher.h"

#include "engine/services/DeliveryMessages.h"

#include <utility>
#include <vector>

namespace engine
{
    namespace
    {
        std::vector<ServiceDispatcher::Job>& Queue()
        {
            static std::vector<ServiceDispatcher::Job> s_queue;
            return s_queue;
        }
    }

    void ServiceDispatcher::Post(Job job)
    {
        // An empty function is dropped here, because calling it in Pump would throw
        // std::bad_function_call.
        if (job)
            Queue().push_back(std::move(job));
    }

    std::size_t ServiceDispatcher::Pump()
    {
        DeliveryMessages::Flush();
        // Swap first so that completions posted by these jobs wait for the next frame.
        std::vector<Job> due;
        due.swap(Queue());
        for (Job& job : due)
            job();
        return due.size();
    }

    std::size_t ServiceDispatcher::Pending() { return Queue().size(); }

    void ServiceDispatcher::Clear() { Queue().clear(); }
}
