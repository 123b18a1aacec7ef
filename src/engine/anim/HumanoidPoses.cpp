/*
 * Computes bone offsets from sines of the clip time, keeping nothing between calls. Each pose
 * function clears the caller's pose, then writes the bones it moves; `Walk` and `BurningRun` have
 * `Stride` set the limbs before they add further bones and axes. The sines complete whole cycles
 * within the clip length, so a loop closes without a jump.
 */
#include "engine/anim/HumanoidPoses.h"

#include <algorithm>
#include <cmath>

namespace engine
{
    namespace
    {
        using Bone = HumanoidRig::Bone;
        constexpr float c_TwoPi = 2.0f * math::c_Pi;

        // A gait cycle of `length` seconds: legs and arms swing opposite each other.
        void Stride(float time, float length, float legSwing, float kneeBend, float armSwing, HumanoidPose& pose)
        {
            // A quarter into the walk (0.25 s) s is 1: left thigh 30 and knee 40, right thigh -30
            // with a straight knee, upper arms -20 left and 20 right.
            const float s = std::sin(c_TwoPi * time / length);
            pose[Bone::UpperLegL].x = legSwing * s;
            pose[Bone::UpperLegR].x = -legSwing * s;
            // The knee bends (foot backward) while its leg swings back, and never the wrong way.
            pose[Bone::LowerLegL].x = kneeBend * std::max(0.0f, s);
            pose[Bone::LowerLegR].x = kneeBend * std::max(0.0f, -s);
            pose[Bone::UpperArmL].x = -armSwing * s;
            pose[Bone::UpperArmR].x = armSwing * s;
        }
    }

    void HumanoidPoses::Idle(float time, HumanoidPose& pose)
    {
        pose = HumanoidPose{};
        const float breath = std::sin(c_TwoPi * time / c_IdleLength);
        pose[Bone::Spine].x = 2.0f * breath;
        pose[Bone::Head].x = -1.5f * breath;
        pose[Bone::UpperArmL].z = -4.0f - breath;
        pose[Bone::UpperArmR].z = 4.0f + breath;
    }

    void HumanoidPoses::Walk(float time, HumanoidPose& pose)
    {
        pose = HumanoidPose{};
        Stride(time, c_WalkLength, 30.0f, 40.0f, 20.0f, pose);
        // Elbows a little bent, hands forward.
        pose[Bone::LowerArmL].x = -15.0f;
        pose[Bone::LowerArmR].x = -15.0f;
        pose[Bone::Spine].x = 3.0f;
    }

    void HumanoidPoses::BurningRun(float time, HumanoidPose& pose)
    {
        pose = HumanoidPose{};
        Stride(time, c_BurningRunLength, 45.0f, 70.0f, 0.0f, pose);
        const float flail = std::sin(3.0f * c_TwoPi * time / c_BurningRunLength);
        pose[Bone::Spine].x = 15.0f;
        pose[Bone::Head].x = -10.0f;
        // Both arms add `flail` with the same sign, so they turn the same way about z: the left
        // goes from -170 to -130 while the right goes from 130 to 170.
        pose[Bone::UpperArmL].z = -150.0f + 20.0f * flail;
        pose[Bone::UpperArmR].z = 150.0f + 20.0f * flail;
        pose[Bone::LowerArmL].x = 30.0f * flail;
        pose[Bone::LowerArmR].x = -30.0f * flail;
    }
}
