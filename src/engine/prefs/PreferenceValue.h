#pragma once

#include <string>
#include <variant>

namespace engine
{
    /// What the preference store keeps under one key. The alternatives are the store's three types,
    /// named 'int', 'float' and 'string' in the file.
    using PreferenceValue = std::variant<int, float, std::string>;
}
