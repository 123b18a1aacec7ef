#include "engine/app/EventLog.h"

#include "engine/time/Time.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

namespace engine
{
    namespace
    {
        std::FILE* s_file = nullptr;
    }

    bool EventLog::Open(const std::string& path, std::string& error)
    {
        Close();
        s_file = std::fopen(path.c_str(), "w");
        if (!s_file)
        {
            error = path + ": cannot be written";
            return false;
        }
        return true;
    }

    void EventLog::Close()
    {
        if (s_file)
            std::fclose(s_file);
        s_file = nullptr;
    }

    bool EventLog::IsOpen() { return s_file != nullptr; }

    void EventLog::Record(std::string_view event, const Fields& fields)
    {
        if (!s_file)
            return;
        nlohmann::ordered_json line;
        line["frame"] = Time::FrameCount();
        // Game time rounded to the millisecond keeps lines short and stable between runs.
        line["time"] = std::round(Time::GameTime() * 1000.0) / 1000.0;
        line["event"] = std::string(event);
        for (const auto& field : fields)
        {
            // A named reference rather than a structured binding: clang 14 cannot capture those.
            const std::string& key = field.first;
            std::visit([&](const auto& v) { line[key] = v; }, field.second);
        }
        // Text from content or the command line need not be UTF-8; it is logged with the bad bytes
        // replaced rather than refused, since a log line must never stop the game.
        std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        text += '\n';
        std::fwrite(text.data(), 1, text.size(), s_file);
        std::fflush(s_file);
    }
}
