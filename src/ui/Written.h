#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string_view>

namespace Vexa::UI
{
    /// `format` filled in with `args` into `buffer` (cut to fit), for a label to copy: a text
    /// written without making a string of its own.
    template <std::size_t N, class... Args>
    std::string_view Written(char (&buffer)[N], const char* format, Args... args)
    {
        const int length = std::snprintf(buffer, N, format, args...);
        if (length <= 0)
            return {};
        return {buffer, std::min(static_cast<std::size_t>(length), N - 1)};
    }
}
