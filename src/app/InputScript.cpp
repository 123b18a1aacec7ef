#include "app/InputScript.h"

#include "engine/input/Input.h"
#include "engine/scene/Engine.h"
#include "engine/time/Time.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace spellsling
{
    bool InputScript::Load(const std::string& path, std::string& error)
    {
        std::ifstream in(path);
        if (!in)
        {
            error = path + ": cannot be opened";
            return false;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        return Parse(ss.str(), path, error);
    }

    bool InputScript::Parse(const std::string& text, const std::string& name, std::string& error)
    {
        m_steps.clear();
        m_next = 0;
        std::istringstream lines(text);
        std::string line;
        int lineNumber = 0;
        while (std::getline(lines, line))
        {
            ++lineNumber;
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
            char* end = nullptr;
            long long frame = std::strtoll(frameWord.c_str(), &end, 10);
            if (*end != '\0' || frame < 1)
                return fail("the frame must be a whole number from 1, not \"" + frameWord + "\"");
            std::string action;
            if (!(words >> action))
                return fail("an action is missing after the frame");
            Step step;
            step.Frame = frame;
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
                return fail("unknown action \"" + action + "\" (press, release, move, click, pause, resume)");
            if (positional)
            {
                if (!(words >> step.X >> step.Y) || !std::isfinite(step.X) || !std::isfinite(step.Y))
                    return fail("\"" + action + "\" needs a position X Y in pixels");
                if (!(words >> step.Pointer))
                {
                    step.Pointer = 0;
                    words.clear();
                }
                else if (step.Pointer < 0 || step.Pointer > 9)
                    return fail("the pointer id must be 0 to 9");
            }
            std::string extra;
            if (words >> extra)
                return fail("unexpected \"" + extra + "\" at the end of the line");
            m_steps.push_back(step);
            if (action == "click")
            {
                step.Kind = Action::Release;
                step.Frame = frame + 1;
                m_steps.push_back(step);
            }
        }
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
                if (s.Frame < frame)
                    continue;
                const engine::Vector2 at(s.X, s.Y);
                switch (s.Kind)
                {
                case Action::Press: engine::Input::QueuePress(at, s.Pointer); break;
                case Action::Release: engine::Input::QueueRelease(at, s.Pointer); break;
                case Action::Move: engine::Input::QueueMove(at, s.Pointer); break;
                case Action::Pause: engine::Engine::Get().SendApplicationPause(true); break;
                case Action::Resume: engine::Engine::Get().SendApplicationPause(false); break;
                }
            }
        });
    }
}
