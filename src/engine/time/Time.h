#pragma once

#include <cstdint>

namespace engine
{
    /// The two clocks of a run. Game time is scaled by the time scale (0 stops it); real time is
    /// not. Headless runs drive both from a virtual clock of 1/60 s a frame, so nothing reads the
    /// wall clock. The frame loop owns the values; game code reads them through these statics.
    class Time
    {
    public:
        /// Fixed physics step. [Units: s] [Default: 0.02]
        static constexpr float c_FixedDeltaTime = 0.02f;
        /// Longest game-time span one frame may catch up on, so a stall does not spiral. [Units: s]
        static constexpr float c_MaximumDeltaTime = 0.3333333f;

        /// Game time of the current frame. [Units: s]
        static float DeltaTime();
        /// Real time of the current frame. [Units: s]
        static float UnscaledDeltaTime();
        /// Game time since start. [Units: s]
        static double GameTime();
        /// Real time since start. [Units: s]
        static double RealTime();
        /// Fixed step length; inside a fixed step `DeltaTime` returns it too. [Units: s]
        static float FixedDeltaTime() { return c_FixedDeltaTime; }
        /// Number of frames begun since start.
        static int64_t FrameCount();

        /// The time scale: 1 is normal speed, 0 stops game time.
        static float TimeScale();
        static void SetTimeScale(float scale);

        /// The frame rate the game asks for (the window honours it; headless ignores it). [Default: 60]
        static int TargetFrameRate();
        static void SetTargetFrameRate(int framesPerSecond);

        /// Advances the clocks by one frame of `realSeconds`; called by the frame loop only.
        static void BeginFrame(float realSeconds);
        /// Marks whether the frame loop is inside a fixed step (DeltaTime then returns the fixed step).
        static void SetInFixedStep(bool inFixedStep);
        /// Game time already simulated by fixed steps.
        static double FixedTime();
        static void AdvanceFixedTime();
        /// Puts every clock back to zero (new engine instance).
        static void Reset();
    };
}
