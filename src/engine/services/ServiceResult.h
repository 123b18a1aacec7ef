#pragma once

#include <string>

namespace engine
{
    /// Outcome of applying an outside setting to the services: empty message when it was accepted.
    struct [[nodiscard]] ServiceResult
    {
        bool Ok = true;
        /// Why the setting was refused, naming the value.
        std::string Message;

        explicit operator bool() const { return Ok; }
    };
}
