#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace engine
{
    /// One parameter of a Firebase event: a name and a string or 64-bit integer value.
    struct FirebaseParameter
    {
        std::string Name;
        std::variant<std::string, std::int64_t> Value;
    };
}
