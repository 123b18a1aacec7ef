#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine
{
    /// Severity of a log line, lowest first.
    enum class LogLevel
    {
        Debug,
        Info,
        Warning,
        Error,
        Off,
    };

    /// One line as it reached the log.
    struct LogLine
    {
        LogLevel Level = LogLevel::Info;
        std::string Text;
    };

    /// The engine's log. Lines go to every registered sink on the calling thread; the console sink
    /// (spdlog on stderr) is installed by the application, tests install a `LogCapture` instead.
    class Log
    {
    public:
        using Sink = std::function<void(const LogLine&)>;

        /// Writes a plain line.
        static void Info(std::string_view text);
        /// Writes a debug line (dropped unless the threshold is Debug).
        static void Debug(std::string_view text);
        /// Writes a warning.
        static void Warning(std::string_view text);
        /// Writes an error.
        static void Error(std::string_view text);
        /// Writes a line at the given level.
        static void Write(LogLevel level, std::string_view text);

        /// Adds a sink; the returned id removes it again.
        static int AddSink(Sink sink);
        /// Removes a sink added by `AddSink`.
        static void RemoveSink(int id);
        /// Installs the console sink that prints through spdlog on stderr.
        static int AddConsoleSink();

        /// Lines below this level are dropped before they reach any sink. [Default: Info]
        static void SetThreshold(LogLevel level);
        static LogLevel GetThreshold();

        /// Parses "debug", "info", "warning", "error" or "off"; false when the name is unknown.
        static bool ParseLevel(std::string_view name, LogLevel& outLevel);
    };

    /// Collects every line written while it lives: the log sink that tests read.
    class LogCapture
    {
    public:
        LogCapture();
        ~LogCapture();
        LogCapture(const LogCapture&) = delete;
        LogCapture& operator=(const LogCapture&) = delete;

        const std::vector<LogLine>& Lines() const { return m_lines; }
        /// True when some line of the level contains `fragment`.
        bool Contains(std::string_view fragment, LogLevel level) const;
        /// True when some line of any level contains `fragment`.
        bool Contains(std::string_view fragment) const;
        /// Number of lines of the level.
        int Count(LogLevel level) const;
        void Clear() { m_lines.clear(); }

    private:
        std::vector<LogLine> m_lines;
        int m_sinkId = 0;
    };
}
