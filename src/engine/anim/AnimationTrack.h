#pragma once

#include "engine/anim/AnimationKey.h"
#include "engine/scene/Reflection.h"

#include <string>
#include <vector>

namespace engine
{
    /// Keyframes of one property of one object. `Path` is the exact child path below the
    /// animator's object ("" is the object itself). `Property` is "LocalPosition", "LocalScale",
    /// "LocalEulerAngles" (degrees), or the name of a float property hook (`AnimationProperties`),
    /// such as the UI group's "GroupAlpha".
    struct AnimationTrack
    {
        std::string Path;
        std::string Property;
        /// In time order.
        std::vector<AnimationKey> Keys;

        static void Reflect(TypeBuilder<AnimationTrack>& b)
        {
            b.Field("Path", &AnimationTrack::Path).Field("Property", &AnimationTrack::Property).Field("Keys", &AnimationTrack::Keys);
        }
    };
}
