#pragma once

#include "engine/anim/AnimationTrack.h"
#include "engine/anim/HumanoidPose.h"

#include <string>
#include <vector>

namespace engine
{
    /// What a state plays: keyframe tracks, a procedural humanoid pose, or both. Clips live in
    /// `AnimationClipLibrary` by name (the humanoid poses are built in; games may add their own in
    /// code); keyframed clips can also be written inline on an animator state in content.
    struct AnimationClip
    {
        /// Procedural pose at `time` seconds into the clip.
        using PoseFunction = void (*)(float time, HumanoidPose& pose);

        std::string Name;
        /// [Units: s] [Default: 1]
        float Length = 1.0f;
        /// [Default: true]
        bool Loop = true;
        std::vector<AnimationTrack> Tracks;
        PoseFunction Pose = nullptr;
    };
}
