#pragma once

#include "engine/anim/HumanoidPose.h"

namespace engine
{
    /// The procedural poses of the humanoid rig, as functions of time (seconds into the clip).
    /// Each loops over its clip length: idle 2 s, walk 1 s, burning run 0.5 s.
    class HumanoidPoses
    {
    public:
        static constexpr float c_IdleLength = 2.0f;
        static constexpr float c_WalkLength = 1.0f;
        static constexpr float c_BurningRunLength = 0.5f;

        /// Standing, breathing: a slow sway of spine and head, arms at rest.
        static void Idle(float time, HumanoidPose& pose);
        /// Legs swinging 30 degrees either way, arms against them, knees bending on the back swing.
        static void Walk(float time, HumanoidPose& pose);
        /// Leaning forward, legs at a run, arms thrown up and flailing.
        static void BurningRun(float time, HumanoidPose& pose);
    };
}
