#include "engine/services/ServiceObserver.h"

#include <utility>

namespace engine
{
    namespace
    {
        ServiceObserver::Callback& Hook()
        {
            static ServiceObserver::Callback s_hook;
            return s_hook;
        }
    }

    void ServiceObserver::Set(Callback callback) { Hook() = std::move(callback); }
    void ServiceObserver::Clear() { Hook() = nullptr; }
    bool ServiceObserver::IsSet() { return static_cast<bool>(Hook()); }

    void ServiceObserver::Notify(const ServiceCall& call)
    {
        // A copy, so that a hook may replace or clear itself while it runs.
        if (Callback hook = Hook())
            hook(call);
    }
}
