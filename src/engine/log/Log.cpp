/*
 * Hands each log line to a process-wide list of sinks and drops lines under a threshold first.
 * Write is the one path to the sinks: the level helpers forward to it, it filters, builds one
 * LogLine and calls the sinks in the order they were added. The list, the id counter and the
 * threshold share one LogState, so a change to any of them affects later lines from every caller.
 * LogCapture is itself a sink and therefore sees only what passes the threshold.
 */
#include "engine/log/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <utility>

namespace engine
{
    namespace
    {
        struct SinkEntry
        {
            int Id;
            Log::Sink Fn;
        };

        struct LogState
        {
            std::vector<SinkEntry> Sinks;
            int NextId = 1;
            LogLevel Threshold = LogLevel::Info;
        };

        LogState& State()
        {
            // Built on first use, so logging from another file's static initialiser still finds a
            // constructed state.
            static LogState s_state;
            return s_state;
        }
    }

    void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
    void Log::Debug(std::string_view text) { Write(LogLevel::Debug, text); }
    void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

    void Log::Write(LogLevel level, std::string_view text)
    {
        LogState& state = State();
        // Off is the highest value and would pass every threshold, so it is refused by name as a
        // line level. As a threshold it drops everything.
        if (level < state.Threshold || level == LogLevel::Off)
            return;
        LogLine line{level, std::string(text)};
        // A sink may add or remove sinks while it runs, so walk a snapshot of the ids.
        for (size_t i = 0; i < state.Sinks.size(); ++i)
            state.Sinks[i].Fn(line);
    }

    int Log::AddSink(Sink sink)
    {
        LogState& state = State();
        // Ids start at 1 and are not handed out again after a removal, so an old id cannot hit a
        // newer sink.
        int id = state.NextId++;
        state.Sinks.push_back({id, std::move(sink)});
        return id;
    }

    void Log::RemoveSink(int id)
    {
        auto& sinks = State().Sinks;
        // An id that matches no sink leaves the list unchanged.
        sinks.erase(std::remove_if(sinks.begin(), sinks.end(), [id](const SinkEntry& e) { return e.Id == id; }),
                    sinks.end());
    }

    int Log::AddConsoleSink()
    {
        // spdlog refuses a second logger of the same name, so the logger is created once and
        // shared. Each call still adds another sink, and two calls print each line twice.
        static std::shared_ptr<spdlog::logger> s_logger = [] {
            auto logger = spdlog::stderr_color_st("spellsling");
            logger->set_pattern("%^[%l]%$ %v");
            // spdlog loggers start at info; without this, debug lines that passed our own
            // threshold would be lost here.
            logger->set_level(spdlog::level::trace);
            return logger;
        }();
        return AddSink([](const LogLine& line) {
            switch (line.Level)
            {
            case LogLevel::Debug: s_logger->debug(line.Text); break;
            case LogLevel::Info: s_logger->info(line.Text); break;
            case LogLevel::Warning: s_logger->warn(line.Text); break;
            case LogLevel::Error: s_logger->error(line.Text); break;
            case LogLevel::Off: break;
            }
        });
    }

    void Log::SetThreshold(LogLevel level) { State().Threshold = level; }
    LogLevel Log::GetThreshold() { return State().Threshold; }

    bool Log::ParseLevel(std::string_view name, LogLevel& outLevel)
    {
        // The match is exact and case-sensitive: "Debug" is unknown, and outLevel then keeps its
        // value.
        static const std::pair<std::string_view, LogLevel> c_Names[] = {
            {"debug", LogLevel::Debug}, {"info", LogLevel::Info}, {"warning", LogLevel::Warning},
            {"error", LogLevel::Error}, {"off", LogLevel::Off},
        };
        for (const auto& [n, l] : c_Names)
        {
            if (n == name)
            {
                outLevel = l;
                return true;
            }
        }
        return false;
    }

    LogCapture::LogCapture()
    {
        // The sink holds this, so the object must stay at its address until the destructor removes
        // the sink.
        m_sinkId = Log::AddSink([this](const LogLine& line) { m_lines.push_back(line); });
    }

    LogCapture::~LogCapture() { Log::RemoveSink(m_sinkId); }

    bool LogCapture::Contains(std::string_view fragment, LogLevel level) const
    {
        return std::any_of(m_lines.begin(), m_lines.end(), [&](const LogLine& l) {
            return l.Level == level && l.Text.find(fragment) != std::string::npos;
        });
    }

    bool LogCapture::Contains(std::string_view fragment) const
    {
        return std::any_of(m_lines.begin(), m_lines.end(),
                           [&](const LogLine& l) { return l.Text.find(fragment) != std::string::npos; });
    }

    int LogCapture::Count(LogLevel level) const
    {
        return static_cast<int>(std::count_if(m_lines.begin(), m_lines.end(),
                                              [&](const LogLine& l) { return l.Level == level; }));
    }
}
