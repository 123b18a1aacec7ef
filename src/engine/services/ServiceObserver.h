#pragma once

#include "engine/services/ServiceCall.h"

#include <functional>

namespace engine
{
    /// An optional hook that sees every call made on the service clients, and every completion they
    /// deliver, so that the application can record them in its events log. Main thread only.
    class ServiceObserver
    {
    public:
        using Callback = std::function<void(const ServiceCall&)>;

        /// Installs the hook, replacing any earlier one.
        static void Set(Callback callback);
        /// Removes the hook.
        static void Clear();
        /// True while a hook is installed; clients skip describing calls nobody watches.
        static bool IsSet();
        /// Hands one call to the hook, if any.
        static void Notify(const ServiceCall& call);
    };
}
