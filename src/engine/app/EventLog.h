#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace engine
{
    /// The JSON-lines log of observable events (`--events FILE`): one object per line with the
    /// frame, the game time and the event's own fields, e.g.
    /// {"frame":12,"time":0.2,"event":"state","state":"menu"}. Off unless a file was opened.
    class EventLog
    {
    public:
        using Value = std::variant<std::string, int64_t, double, bool>;
        using Fields = std::vector<std::pair<std::string, Value>>;

        /// Opens (truncates) the file; false with `error` when it cannot be written.
        static bool Open(const std::string& path, std::string& error);
        static void Close();
        static bool IsOpen();
        /// Appends one event line (flushed at once, so a killed run keeps what happened).
        static void Record(std::string_view event, const Fields& fields = {});
    };
}
