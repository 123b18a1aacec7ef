#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace spellsling
{
    /// A replayable input script for headless runs: one step a line, `FRAME ACTION [X Y [POINTER]]`,
    /// with `#` comments. Actions: `press`, `release`, `move`, `click` (a press on FRAME and the
    /// release on the next frame) at screen pixels with a bottom-left origin, and `pause` / `resume`
    /// of the application. Together with a seed, a script replays a run exactly.
    class InputScript
    {
    public:
        /// Latest frame a step may name: about 190 days at 60 frames a second. [Default: 1e9]
        static constexpr int64_t c_MaxFrame = 1'000'000'000;
        /// Largest script file read. [Units: bytes] [Default: 16 MiB]
        static constexpr size_t c_MaxFileBytes = 16u * 1024u * 1024u;
        /// Largest distance of a position from the screen's origin. [Units: px] [Default: 1e6]
        static constexpr float c_MaxCoordinate = 1.0e6f;

        enum class Action
        {
            Press,
            Release,
            Move,
            Pause,
            Resume,
        };

        struct Step
        {
            int64_t Frame = 0;
            Action Kind = Action::Press;
            float X = 0.0f;
            float Y = 0.0f;
            int Pointer = 0;
        };

        /// Reads a script file; false with `error` naming the file, the line and what is wrong.
        [[nodiscard]] bool Load(const std::string& path, std::string& error);
        /// Parses script text (`name` is used in errors).
        [[nodiscard]] bool Parse(const std::string& text, const std::string& name, std::string& error);

        const std::vector<Step>& Steps() const { return m_steps; }

        /// Feeds the current frame's steps to the engine at the start of every frame.
        void Attach();

    private:
        std::vector<Step> m_steps; // sorted by frame, stable
        size_t m_next = 0;
    };
}
