#pragma once

namespace engine
{
    /// Where the time of the last bake went, as its caller saw it.
    struct NavBakeTiming
    {
        /// Time the call that started the bake took: the whole bake when it ran on the caller's
        /// thread, or gathering the ground and handing it over when it runs on a thread of its own.
        /// [Units: ms]
        double StartMs = 0.0;
        /// Time the caller later waited for a bake running on its own thread. [Units: ms]
        double WaitMs = 0.0;
        /// Wall-clock time of the bake itself, wherever it ran. [Units: ms]
        double BakeMs = 0.0;

        /// Time the caller's thread was held up by the bake. [Units: ms]
        double HeldMs() const { return StartMs + WaitMs; }
    };
}
