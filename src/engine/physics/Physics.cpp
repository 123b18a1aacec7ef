/*
 * Gives game code static access to the physics world. Queries fetch the world through one helper
 * that synchronises it first, then turn the user data in the hits back into scene colliders and
 * rigid bodies. Gravity and the trigger setting go straight to the world without that step.
 * Overlap queries share a per-thread hit buffer, which is given its room before play.
 */
#include "engine/physics/Physics.h"

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <algorithm>

namespace engine
{
    namespace
    {
        /// What an overlap query found, before it is turned into the caller's colliders.
        thread_local std::vector<OverlapHit> s_overlapHits;

        // Each query here gets its world from this function, so none runs ahead of
        // `SyncForQueries`.
        PhysicsWorld& QueryWorld()
        {
            PhysicsSystem& system = PhysicsSystem::Get();
            system.SyncForQueries();
            return system.GetWorld();
        }

        void ToSceneHit(const PhysicsHit& from, RaycastHit& to)
        {
            to.point = from.Point;
            to.normal = from.Normal;
            to.distance = from.Distance;
            // A cast from `void*` adjusts no address, so the user data must have been stored as
            // exactly `Collider*` and, below, `Rigidbody*`.
            to.collider = static_cast<Collider*>(from.ColliderUserData);
            to.rigidbody = static_cast<Rigidbody*>(from.BodyUserData);
            // The body's object wins over the collider's: a hit on a child collider of a rigid
            // body reports the object that holds the body. With neither present the result is
            // null.
            to.gameObject = to.rigidbody ? &to.rigidbody->GetGameObject()
                                         : (to.collider ? &to.collider->GetGameObject() : nullptr);
        }
    }

    bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit& hit,
        LayerMask mask, QueryTriggerInteraction triggers)
    {
        PhysicsHit found;
        // On a miss the caller's `hit` keeps its former contents, so it may be read only after a
        // true result.
        if (!QueryWorld().Raycast(origin, direction, maxDistance, found, mask, triggers))
            return false;
        ToSceneHit(found, hit);
        return true;
    }

    bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, LayerMask mask,
        QueryTriggerInteraction triggers)
    {
        PhysicsHit found;
        return QueryWorld().Raycast(origin, direction, maxDistance, found, mask, triggers);
    }

    bool Physics::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
        float maxDistance, LayerMask mask, QueryTriggerInteraction triggers)
    {
        PhysicsHit found;
        if (!QueryWorld().SphereCast(origin, radius, direction, maxDistance, found, mask, triggers))
            return false;
        ToSceneHit(found, hit);
        return true;
    }

    std::vector<Collider*> Physics::OverlapSphere(const Vector3& center, float radius, LayerMask mask,
        QueryTriggerInteraction triggers)
    {
        // Builds a new vector on every call; the overload below lets a caller reuse one and its
        // capacity.
        std::vector<Collider*> results;
        OverlapSphere(center, radius, results, mask, triggers);
        return results;
    }

    int Physics::OverlapSphere(const Vector3& center, float radius, std::vector<Collider*>& results, LayerMask mask,
        QueryTriggerInteraction triggers)
    {
        results.clear();
        QueryWorld().OverlapSphere(center, radius, s_overlapHits, mask, triggers);
        // Hits without a collider in their user data are skipped, so the returned count is that of
        // `results` and may be lower than the number of raw hits.
        for (const OverlapHit& hit : s_overlapHits)
            if (auto* collider = static_cast<Collider*>(hit.ColliderUserData))
                results.push_back(collider);
        return static_cast<int>(results.size());
    }

    Vector3 Physics::GetGravity()
    {
        return PhysicsSystem::Get().GetWorld().GetGravity();
    }

    void Physics::SetGravity(const Vector3& gravity)
    {
        PhysicsSystem::Get().GetWorld().SetGravity(gravity);
    }

    bool Physics::GetQueriesHitTriggers()
    {
        return PhysicsSystem::Get().GetWorld().GetQueriesHitTriggers();
    }

    void Physics::SetQueriesHitTriggers(bool hitTriggers)
    {
        PhysicsSystem::Get().GetWorld().SetQueriesHitTriggers(hitTriggers);
    }

    void Physics::ReserveForPlay()
    {
        PhysicsSystem& system = PhysicsSystem::Get();
        PhysicsWorld& world = system.GetWorld();
        // Bodies switched off for now (pooled copies waiting to be thrown) join the world later.
        const int all = static_cast<int>(Engine::Get().GetScene().FindObjectsOfType<Rigidbody>(true).size());
        // Only bodies not yet registered need more room: 50 in the scene with 30 registered gives
        // 20. The clamp keeps the number from going negative when the system holds more bodies
        // than the scene search finds.
        const int more = std::max(all - system.RigidbodyCount(), 0);
        world.Reserve(more);
        system.ReserveForPlay(more);
        // An overlap may find every collider of the level, a body to come with a collider or two.
        s_overlapHits.reserve(static_cast<size_t>(system.ColliderCount() + 2 * more));
    }
}
