#pragma once

#include "engine/anim/AnimationTrack.h"
#include "engine/scene/Reflection.h"

#include <string>
#include <vector>

namespace engine
{
    /// A named state of an animator and what it plays: the library clip named `Clip`, or, when
    /// `Clip` is empty, its own keyframe `Tracks` over `Length` seconds.
    struct AnimatorState
    {
        std::string Name;
        /// Name in `AnimationClipLibrary` ("humanoid-walk"); empty for inline tracks.
        std::string Clip;
        std::vector<AnimationTrack> Tracks;
        /// Inline clip length; 0 takes the last key's time. [Units: s] [Default: 0]
        float Length = 0.0f;
        /// Inline clips: start over at the end. [Default: false]
        bool Loop = false;
        /// Playback speed of this state, on top of the animator's. [Default: 1]
        float Speed = 1.0f;
        /// State that follows once a clip that does not loop has ended ("" stays on the last frame).
        std::string Next;

        static void Reflect(TypeBuilder<AnimatorState>& b)
        {
            b.Field("Name", &AnimatorState::Name)
                .Field("Clip", &AnimatorState::Clip)
                .Field("Tracks", &AnimatorState::Tracks)
                .Field("Length", &AnimatorState::Length)
                .Field("Loop", &AnimatorState::Loop)
                .Field("Speed", &AnimatorState::Speed)
                .Field("Next", &AnimatorState::Next);
        }
    };
}
