#pragma once

#include "engine/anim/AnimationClip.h"

#include <string_view>

namespace engine
{
    /// Clips by name, for animator states that name one (`AnimatorState::Clip`). The humanoid
    /// poses are built in: "humanoid-idle", "humanoid-walk" and "humanoid-burning-run". Games add
    /// clips of their own in code at start-up; adding one under a taken name replaces it.
    class AnimationClipLibrary
    {
    public:
        static void Add(AnimationClip clip);
        /// The clip of that name, or nullptr. Pointers stay valid until the clip is replaced.
        static const AnimationClip* Find(std::string_view name);
    };
}
