/*
 * Keeps one file-local clock record that the static calls read and write. The frame loop calls
 * BeginFrame to advance real time, game time and the frame count, while fixed steps run on a
 * separate clock moved by AdvanceFixedTime. As long as the fixed-step flag is set, DeltaTime and
 * GameTime answer from that fixed clock instead.
 */
#include "engine/time/Time.h"

#include <algorithm>

namespace engine
{
    namespace
    {
        struct Clock
        {
            float DeltaTime = 0.0f;
            float UnscaledDeltaTime = 0.0f;
            double GameTime = 0.0;
            double RealTime = 0.0;
            double FixedTime = 0.0;
            int64_t FrameCount = 0;
            float TimeScale = 1.0f;
            int TargetFrameRate = 60;
            bool InFixedStep = false;
        };
        Clock s_clock;
    }

    float Time::DeltaTime() { return s_clock.InFixedStep ? c_FixedDeltaTime : s_clock.DeltaTime; }
    float Time::UnscaledDeltaTime() { return s_clock.UnscaledDeltaTime; }
    double Time::GameTime() { return s_clock.InFixedStep ? s_clock.FixedTime : s_clock.GameTime; }
    double Time::RealTime() { return s_clock.RealTime; }
    int64_t Time::FrameCount() { return s_clock.FrameCount; }
    float Time::TimeScale() { return s_clock.TimeScale; }
    // A negative scale becomes 0. The current DeltaTime stays as it is until the next BeginFrame.
    void Time::SetTimeScale(float scale) { s_clock.TimeScale = std::max(0.0f, scale); }
    int Time::TargetFrameRate() { return s_clock.TargetFrameRate; }
    void Time::SetTargetFrameRate(int framesPerSecond) { s_clock.TargetFrameRate = framesPerSecond; }

    void Time::BeginFrame(float realSeconds)
    {
        s_clock.UnscaledDeltaTime = realSeconds;
        s_clock.RealTime += realSeconds;
        // Only game time is capped: a 0.5 s stall at scale 0.5 gives a delta of about 0.167 s,
        // while real time moves the full 0.5 s.
        s_clock.DeltaTime = std::min(realSeconds, c_MaximumDeltaTime) * s_clock.TimeScale;
        s_clock.GameTime += s_clock.DeltaTime;
        ++s_clock.FrameCount;
    }

    void Time::SetInFixedStep(bool inFixedStep) { s_clock.InFixedStep = inFixedStep; }
    double Time::FixedTime() { return s_clock.FixedTime; }
    void Time::AdvanceFixedTime() { s_clock.FixedTime += c_FixedDeltaTime; }
    void Time::Reset() { s_clock = Clock{}; }
}
