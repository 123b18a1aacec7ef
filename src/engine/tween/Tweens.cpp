/*
 * Forwards tween requests to the engine's `TweenRunner` and builds the Transform shortcuts on top
 * of the generic `To` and `Jump` templates. Calls that start something use `TweenRunner::Current`,
 * which makes the runner on first use; calls that kill or query use `Existing`, so they never
 * create one. Without a runner, creation returns a default-constructed handle and the others
 * return 0 or false.
 */
#include "engine/tween/Tweens.h"

#include "engine/scene/Transform.h"
#include "engine/tween/TweenRunner.h"

namespace engine
{
    namespace
    {
        // Setting the target to the Transform's own address is what lets `Kill(&transform)` and
        // `IsTweening(&transform)` find the shortcut tweens. A later `SetTarget` on the returned
        // handle replaces that key.
        Tween Bind(Tween tween, Transform& transform)
        {
            return tween.SetTarget(&transform).SetLink(transform);
        }
    }

    Tween Tweens::CreateValueTween(TweenValueKind kind, TweenGetter getter,
                                   TweenSetter setter, const float* end, float duration)
    {
        // `end` points into the local array of the calling template, so it is valid only during
        // this call.
        TweenRunner* runner = TweenRunner::Current();
        return runner ? runner->CreateValue(kind, std::move(getter), std::move(setter), end, duration) : Tween();
    }

    Tween Tweens::CreateJumpTween(TweenGetter getter, TweenSetter setter,
                                  const float* end, float height, int jumps, float duration)
    {
        TweenRunner* runner = TweenRunner::Current();
        return runner ? runner->CreateJump(std::move(getter), std::move(setter), end, height, jumps, duration) : Tween();
    }

    Sequence Tweens::CreateSequence()
    {
        TweenRunner* runner = TweenRunner::Current();
        return runner ? runner->CreateSequence() : Sequence();
    }

    Tween Tweens::DelayedCall(float delay, TweenCallback callback)
    {
        TweenRunner* runner = TweenRunner::Current();
        if (!runner)
            return Tween();
        // The tween has zero length, so the whole wait comes from the delay: a delay of 2
        // completes after 2 s + 0 s.
        return runner->CreateEmpty(0.0f, std::move(callback)).SetDelay(delay);
    }

    Tween Tweens::Move(Transform& transform, const Vector3& end, float duration)
    {
        // The lambdas hold the Transform's address, not a copy, so each step reads and writes the
        // live object, which must stay at that address while they can run.
        Transform* t = &transform;
        return Bind(To([t] { return t->GetPosition(); }, [t](const Vector3& v) { t->SetPosition(v); }, end, duration),
                    transform);
    }

    Tween Tweens::MoveY(Transform& transform, float endY, float duration)
    {
        Transform* t = &transform;
        return Bind(To([t] { return t->GetPosition().y; },
                       [t](float y) {
                           // The position is read afresh on each step and only y is replaced, so x
                           // and z changes made elsewhere during the tween survive: (1, 2, 3) with
                           // y = 5 becomes (1, 5, 3). `Move` writes all three components instead.
                           Vector3 p = t->GetPosition();
                           p.y = y;
                           t->SetPosition(p);
                       },
                       endY, duration),
                    transform);
    }

    Tween Tweens::LocalMove(Transform& transform, const Vector3& end, float duration)
    {
        Transform* t = &transform;
        return Bind(To([t] { return t->GetLocalPosition(); }, [t](const Vector3& v) { t->SetLocalPosition(v); }, end,
                       duration),
                    transform);
    }

    Tween Tweens::Rotate(Transform& transform, const Quaternion& end, float duration)
    {
        Transform* t = &transform;
        return Bind(To([t] { return t->GetRotation(); }, [t](const Quaternion& q) { t->SetRotation(q); }, end, duration),
                    transform);
    }

    Tween Tweens::LocalRotate(Transform& transform, const Quaternion& end, float duration)
    {
        Transform* t = &transform;
        return Bind(To([t] { return t->GetLocalRotation(); }, [t](const Quaternion& q) { t->SetLocalRotation(q); }, end,
                       duration),
                    transform);
    }

    Tween Tweens::LocalRotate(Transform& transform, const Vector3& endEulerDegrees, float duration)
    {
        // The angles become a quaternion, which selects the overload above. Whole turns are lost
        // on the way: from no rotation, 270 degrees about one axis turns back by 90, and 360 does
        // not visibly turn at all.
        return LocalRotate(transform, math::Euler(endEulerDegrees), duration);
    }

    Tween Tweens::Scale(Transform& transform, const Vector3& end, float duration)
    {
        Transform* t = &transform;
        return Bind(To([t] { return t->GetLocalScale(); }, [t](const Vector3& v) { t->SetLocalScale(v); }, end, duration),
                    transform);
    }

    Tween Tweens::Jump(Transform& transform, const Vector3& end, float height, int jumps, float duration)
    {
        Transform* t = &transform;
        // Six arguments starting with a getter select the `Jump` template, not this five-argument
        // overload, so there is no recursion.
        return Bind(Jump([t] { return t->GetPosition(); }, [t](const Vector3& v) { t->SetPosition(v); }, end, height,
                         jumps, duration),
                    transform);
    }

    int Tweens::Kill(const void* target, bool complete)
    {
        // No runner means no tween was ever started on it, so 0 is the true count and no pool
        // needs to be made to learn that.
        TweenRunner* runner = TweenRunner::Existing();
        return runner ? runner->KillTarget(target, complete) : 0;
    }

    int Tweens::KillAll(bool complete)
    {
        TweenRunner* runner = TweenRunner::Existing();
        return runner ? runner->KillAll(complete) : 0;
    }

    bool Tweens::IsTweening(const void* target)
    {
        TweenRunner* runner = TweenRunner::Existing();
        return runner && runner->IsTweening(target);
    }

    int Tweens::ActiveCount()
    {
        TweenRunner* runner = TweenRunner::Existing();
        return runner ? runner->ActiveCount() : 0;
    }
}
