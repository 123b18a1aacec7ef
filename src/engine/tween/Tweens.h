#pragma once

#include "engine/math/Math.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenValue.h"

#include <type_traits>
#include <utility>

namespace engine
{
    class Transform;

    /// The value type a getter returns (float, Vector2/3/4, Quaternion or Color).
    template <class Getter>
    using TweenValueOf = std::decay_t<std::invoke_result_t<Getter&>>;

    /// Starts tweens and sequences on the running engine's tween runner, and kills them by target.
    ///
    /// Any property can be tweened through a getter and a setter, for example a UI group's alpha:
    /// `Tweens::To([g] { return g->GetAlpha(); }, [g](float a) { g->SetAlpha(a); }, 0.0f, 0.3f)
    ///      .SetTarget(g).SetLink(*g).SetEase(Ease::InCubic)`.
    /// Quaternion tweens turn the shortest way. The transform shortcuts target and link the
    /// transform. Tweens are pooled: once the pool is warm, starting one allocates nothing as long
    /// as its callables fit the inline size of `SmallFunction`.
    class Tweens
    {
    public:
        /// Tweens the value behind `getter`/`setter` from its value at start to `end`.
        template <class Getter, class Setter>
        static Tween To(Getter&& getter, Setter&& setter, const TweenValueOf<Getter>& end, float duration)
        {
            using T = TweenValueOf<Getter>;
            using Traits = TweenValueTraits<T>;
            float packed[4] = {0, 0, 0, 0};
            Traits::Store(end, packed);
            return CreateValueTween(
                Traits::c_Kind,
                [get = std::forward<Getter>(getter)](float* out) mutable { Traits::Store(get(), out); },
                [set = std::forward<Setter>(setter)](const float* in) mutable { set(Traits::Load(in)); },
                packed, duration);
        }

        /// Moves a value along a straight line to `end` while hopping `jumps` times up by `height`
        /// (along +y). The ease shapes the travel; each hop is a parabola in time that peaks at its
        /// half. [height Units: m]
        template <class Getter, class Setter>
        static Tween Jump(Getter&& getter, Setter&& setter, const Vector3& end, float height, int jumps, float duration)
        {
            using Traits = TweenValueTraits<Vector3>;
            float packed[4] = {end.x, end.y, end.z, 0};
            return CreateJumpTween(
                [get = std::forward<Getter>(getter)](float* out) mutable { Traits::Store(get(), out); },
                [set = std::forward<Setter>(setter)](const float* in) mutable { set(Traits::Load(in)); },
                packed, height, jumps, duration);
        }

        /// An empty sequence; add members before the frame's tween stage.
        static Sequence CreateSequence();
        /// A tween that only waits `delay` seconds, then runs `callback`.
        static Tween DelayedCall(float delay, TweenCallback callback);

        // Transform shortcuts (target and link: the transform).
        static Tween Move(Transform& transform, const Vector3& end, float duration);
        static Tween MoveY(Transform& transform, float endY, float duration);
        static Tween LocalMove(Transform& transform, const Vector3& end, float duration);
        static Tween Rotate(Transform& transform, const Quaternion& end, float duration);
        static Tween LocalRotate(Transform& transform, const Quaternion& end, float duration);
        /// Local rotation to Euler angles in degrees, the shortest way.
        static Tween LocalRotate(Transform& transform, const Vector3& endEulerDegrees, float duration);
        static Tween Scale(Transform& transform, const Vector3& end, float duration);
        /// World position jump (see `Jump` above).
        static Tween Jump(Transform& transform, const Vector3& end, float height, int jumps, float duration);

        /// Ends every tween and sequence whose target is `target`; see `Tween::Kill`. Returns how many.
        static int Kill(const void* target, bool complete = false);
        /// Ends every tween. Returns how many.
        static int KillAll(bool complete = false);
        /// True when an active tween has `target`.
        static bool IsTweening(const void* target);
        /// Active tweens and sequences, members included.
        static int ActiveCount();

        // Used by the templates above.
        static Tween CreateValueTween(TweenValueKind kind, TweenGetter getter,
                                      TweenSetter setter, const float* end, float duration);
        static Tween CreateJumpTween(TweenGetter getter, TweenSetter setter,
                                     const float* end, float height, int jumps, float duration);
    };
}
