#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine
{
    class GameObject;

    /// Float properties that keyframe tracks can animate beyond the transform, plugged in by the
    /// modules that own them: the UI registers "GroupAlpha" so pop-up clips can fade a UI group
    /// without the animator knowing the UI. A setter receives the track's target object and the
    /// value; it does nothing when the object lacks the component.
    class AnimationProperties
    {
    public:
        using Setter = std::function<void(GameObject& target, float value)>;

        /// Registers (or replaces) the property `name`.
        static void Register(const std::string& name, Setter setter);
        /// The setter of `name`, or nullptr. The pointer stays valid until the property is replaced.
        static const Setter* Find(std::string_view name);
    };
}
