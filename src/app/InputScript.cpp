/*
 * Reads a text script of timed pointer and pause steps and plays it back into the engine frame by
 * frame. Loading reads the file under a size limit and passes the text to the parser, which checks
 * it line by line and builds a list sorted by frame. A callback then walks that list with the
 * cursor `m_next`, which parsing resets. The callback holds the address of the script object, so
 * the object must neither move nor be destroyed while the engine can still run it.
 */
#include "app/InputScript.h"

#include "engine/input/Input.h"
#include "engine/scene/ContentValue.h"
#include "engine/scene/Engine.h"
#include "engine/time/Time.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <cmath>
#include <fstream>
#include <sstream>

namespace spellsling
{
    bool InputScript::Load(const std::string& path, std::string& error)
    {
        std::string text;
        // When the file cannot be read, the parser is not reached and the steps of an earlier
        // script stay as they were.
        if (!engine::ReadFileWithLimit(path, path, c_MaxFileBytes, text, error))
            return false;
        return Parse(text, path, error);
    }

    namespace
    {
        // A whole number from `word`, or nothing when it is not one or lies outside [low, high].
        std::optional<int64_t> WholeNumber(const std::string& word, int64_t low, int64_t high)
        {
            // Needed because strtoll leaves `end` on the terminator for an empty text, which would
            // pass the check below as the number 0.
            if (word.empty())
                return std::nullopt;
            char* end = nullptr;
            // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE
            // would reject a good number.
            errno = 0;
            long long n = std::strtoll(word.c_str(), &end, 10);
            // The whole word must be used up: "12x" stops at the x and is refused.
            if (errno == ERANGE || *end != '\0' || n < low || n > high)
                return std::nullopt;
            return n;
        }

        // A coordinate from `word`: finite and within the bound.
        std::optional<float> Coordinate(const std::string& word, float bound)
        {
            if (word.empty())
                return std::nullopt;
            char* end = nullptr;
            float f = std::strtof(word.c_str(), &end);
            // strtof also reads "nan" and "inf". A NaN compares false with any bound, so the range
            // test alone would let it through.
            if (*end != '\0' || !std::isfinite(f) || std::fabs(f) > bound)
                return std::nullopt;
            return f;
        }

        // The first bytes of `word`, for an error message.
        std::string Shown(const std::string& word) { return word.size() > 40 ? word.substr(0, 40) + "..." : word; }
    }

    bool InputScript::Parse(const std::string& text, const std::string& name, std::string& error)
    {
        // A failed parse leaves the steps of the lines before the bad one, unsorted, so do not
        // attach the script after a false result.
        m_steps.clear();
        m_next = 0;
        std::istringstream lines(text);
        std::string line;
        int lineNumber = 0;
        while (std::getline(lines, line))
        {
            ++lineNumber;
            // The comment is cut before the words are read, so a line holding just a comment
            // becomes blank and is skipped, yet still counts in the line number.
            if (size_t hash = line.find('#'); hash != std::string::npos)
                line.erase(hash);
            std::istringstream words(line);
            std::string frameWord;
            if (!(words >> frameWord))
                continue;
            auto fail = [&](const std::string& what) {
                error = name + ":" + std::to_string(lineNumber) + ": " + what;
                return false;
            };
            const std::optional<int64_t> frame = WholeNumber(frameWord, 1, c_MaxFrame);
            if (!frame)
                return fail("the frame must be a whole number from 1 to " + std::to_string(c_MaxFrame) + ", not \"" +
                            Shown(frameWord) + "\"");
            std::string action;
            if (!(words >> action))
                return fail("an action is missing after the frame");
            Step step;
            step.Frame = *frame;
            bool positional = true;
            if (action == "press" || action == "click")
                step.Kind = Action::Press;
            else if (action == "release")
                step.Kind = Action::Release;
            else if (action == "move")
                step.Kind = Action::Move;
            else if (action == "pause" || action == "resume")
            {
                step.Kind = action == "pause" ? Action::Pause : Action::Resume;
                positional = false;
            }
            else
                return fail("unknown action \"" + Shown(action) + "\" (press, release, move, click, pause, resume)");
            if (positional)
            {
                std::string xWord, yWord, pointerWord;
                // Missing words stay empty, and `Coordinate` refuses them, so one check covers
                // both absent and malformed positions.
                words >> xWord >> yWord;
                const std::optional<float> x = Coordinate(xWord, c_MaxCoordinate);
                const std::optional<float> y = Coordinate(yWord, c_MaxCoordinate);
                if (!x || !y)
                    return fail("\"" + action + "\" needs a position X Y in pixels (numbers within 1e6)");
                step.X = *x;
                step.Y = *y;
                step.Pointer = 0;
                if (words >> pointerWord)
                {
                    const std::optional<int64_t> pointer = WholeNumber(pointerWord, 0, 9);
                    if (!pointer)
                        return fail("the pointer id must be 0 to 9, not \"" + Shown(pointerWord) + "\"");
                    step.Pointer = static_cast<int>(*pointer);
                }
            }
            std::string extra;
            // Catches surplus words for every action: "10 pause 5" fails on the "5".
            if (words >> extra)
                return fail("unexpected \"" + Shown(extra) + "\" at the end of the line");
            m_steps.push_back(step);
            // "30 click 100 200" becomes a press on frame 30 and a release on frame 31, at the
            // same position and with the same pointer.
            if (action == "click")
            {
                step.Kind = Action::Release;
                step.Frame = *frame + 1;
                m_steps.push_back(step);
            }
        }
        // Lines may come in any frame order, and the release of a click can land behind a later
        // line's earlier step. The sort is stable, so a press and a release written for the same
        // frame keep their order.
        std::stable_sort(m_steps.begin(), m_steps.end(), [](const Step& a, const Step& b) { return a.Frame < b.Frame; });
        return true;
    }

    void InputScript::Attach()
    {
        // Queued just before the input hand-over of the same frame, so the frame sees its steps.
        engine::Engine::Get().AddStageCallback(engine::FrameStage::Input, engine::Input::c_FrameOrder - 1, [this] {
            const int64_t frame = engine::Time::FrameCount();
            while (m_next < m_steps.size() && m_steps[m_next].Frame <= frame)
            {
                const Step& s = m_steps[m_next++];
                // A step whose frame has already passed is dropped, not played late: if the first
                // callback comes on frame 5, a step for frame 3 is skipped.
                if (s.Frame < frame)
                    continue;
                const engine::Vector2 at(s.X, s.Y);
                switch (s.Kind)
                {
                case Action::Press: engine::Input::QueuePress(at, s.Pointer); break;
                case Action::Release: engine::Input::QueueRelease(at, s.Pointer); break;
                case Action::Move: engine::Input::QueueMove(at, s.Pointer); break;
                // Unlike the pointer steps, pause and resume are not queued; they reach the
                // application at once, inside this callback.
                case Action::Pause: engine::Engine::Get().SendApplicationPause(true); break;
                case Action::Resume: engine::Engine::Get().SendApplicationPause(false); break;
                }
            }
        });
    }
}
