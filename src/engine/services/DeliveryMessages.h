#pragma once

#include "engine/log/Log.h"

#include <string>
#include <vector>

namespace engine
{
    /// The lines that the delivery workers have for the log. The log belongs to the main thread,
    /// so the workers leave their lines here and `ServiceDispatcher::Pump` writes them out once a
    /// frame. Any thread may post; the lines never hold a key or a secret.
    class DeliveryMessages
    {
    public:
        static void Post(LogLevel level, std::string text);
        /// Writes every waiting line to the log, in posting order; main thread only.
        static void Flush();
        /// The waiting lines, taken out of the queue (for tests that read them without the log).
        static std::vector<LogLine> Take();
    };
}
