#pragma once

#include "engine/tween/Ease.h"
#include "engine/tween/SmallFunction.h"

#include <cstdint>

namespace engine
{
    class Object;

    /// A callback of a tween (start, completion, a sequence's timed call).
    using TweenCallback = SmallFunction<void()>;
    /// Reads a tweened value into four floats (called once, when the tween starts).
    using TweenGetter = SmallFunction<void(float*)>;
    /// Writes a tweened value from four floats (called every frame). Its inline room is smaller
    /// than a callback's, to keep a running tween compact: setters that capture up to 32 bytes
    /// (a pointer and a handle) stay inline.
    using TweenSetter = SmallFunction<void(const float*), 32>;

    /// A handle to a running tween or sequence. Handles are generation-checked ids into the tween
    /// runner's pool: once the tween has completed or been killed its slot may be reused, and
    /// every handle to it then tests as inactive and ignores calls. A default handle is inactive.
    ///
    /// Clocks: a tween advances in the frame's tween stage by `Time::DeltaTime()` (game time), or
    /// by `Time::UnscaledDeltaTime()` after `SetUpdate(true)` (real time, goes on at time scale 0).
    /// A tween made before the tween stage advances in that same frame; one made from a tween
    /// callback begins on the next frame. The start value is read from the getter when the tween
    /// starts, that is once its delay has run out (for a sequence member, when the sequence
    /// reaches it).
    ///
    /// Setters return the handle so calls chain: `Tweens::To(...).SetEase(Ease::InCubic).SetDelay(0.2f)`.
    class Tween
    {
    public:
        Tween() = default;

        /// True until the tween completes or is killed.
        bool IsActive() const;
        /// Active, not paused and past its delay.
        bool IsPlaying() const;
        /// Length without the delay. [Units: s]
        float Duration() const;
        /// Time played so far, without the delay. [Units: s]
        float Elapsed() const;

        /// Progress curve. [Default: Ease::OutQuad for tweens, Ease::Linear for sequences]
        Tween& SetEase(Ease ease);
        /// Wait before the tween starts, on the tween's own clock. [Units: s] [Default: 0]
        Tween& SetDelay(float seconds);
        /// `true` runs the tween on real time, so it plays on while the time scale is 0. [Default: false]
        Tween& SetUpdate(bool realTime);
        /// Key under which `Tweens::Kill(target)` finds the tween. [Default: none, or the transform
        /// for the transform shortcuts]
        Tween& SetTarget(const void* target);
        /// Binds the tween to a scene object: once the object is destroyed the tween ends quietly
        /// (no more setter calls, no completion callback). The transform shortcuts link themselves.
        Tween& SetLink(const Object& object);
        /// Rounds every written value to whole units. [Default: false]
        Tween& SetSnapping(bool snapping);
        /// Reads the end value as an offset from the start value. [Default: false]
        Tween& SetRelative(bool relative = true);
        /// Called once when the tween starts (after its delay), before its first value is written.
        Tween& OnStart(TweenCallback callback);
        /// Called once when the tween reaches its end (or is killed with completion).
        Tween& OnComplete(TweenCallback callback);

        /// Stops advancing until `Play`.
        void Pause();
        void Play();
        /// Ends the tween. With `complete` it first jumps to its end values and runs its completion
        /// callback; without, the values stay where they are and nothing is called.
        void Kill(bool complete = false);
        /// Same as `Kill(true)`.
        void Complete() { Kill(true); }

        /// Identity of the tween (0 for a default handle); stable while it is active.
        uint64_t Id() const { return (static_cast<uint64_t>(m_generation) << 32) | m_index; }
        bool operator==(const Tween& other) const { return Id() == other.Id(); }

    protected:
        friend class TweenRunner;
        Tween(uint32_t index, uint32_t generation) : m_index(index), m_generation(generation) {}

        uint32_t m_index = 0;
        uint32_t m_generation = 0;
    };
}
