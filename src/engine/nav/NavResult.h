#pragma once

#include <string>
#include <utility>

namespace engine
{
    /// Outcome of a navigation call that can fail on its input: success, or a message that names
    /// the field or the item that was wrong.
    struct [[nodiscard]] NavResult
    {
        /// True on success.
        bool Ok = true;
        /// What went wrong; empty on success.
        std::string Message;

        /// A successful outcome.
        static NavResult Success() { return {}; }
        /// A failed outcome with its message.
        static NavResult Failure(std::string message) { return {false, std::move(message)}; }

        /// Same as `Ok`.
        explicit operator bool() const { return Ok; }
    };
}
