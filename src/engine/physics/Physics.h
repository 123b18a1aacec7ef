#pragma once

#include "engine/math/Math.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/LayerMaskField.h"
#include "engine/physics/QueryTriggerInteraction.h"
#include "engine/physics/RaycastHit.h"

#include <limits>
#include <vector>

namespace engine
{
    class Collider;

    /// Queries and settings of the running scene's physics world (`PhysicsSystem`). Queries first
    /// build components switched on since the last step and follow static colliders moved since;
    /// bodies are found where the last step left them. A collider that a ray starts inside is not
    /// reported; a sphere cast reports colliders it already overlaps at its start at distance 0.
    class Physics
    {
    public:
        /// Closest collider along the ray from `origin` along `direction` (any length) within
        /// `maxDistance`, on the layers of `mask`.
        static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit& hit,
            LayerMask mask = LayerMask::Everything(),
            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
        /// Whether anything lies along the ray within `maxDistance`.
        static bool Raycast(const Vector3& origin, const Vector3& direction,
            float maxDistance = std::numeric_limits<float>::infinity(), LayerMask mask = LayerMask::Everything(),
            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
        /// First collider that a sphere of `radius` touches when swept from `origin` along
        /// `direction` over `maxDistance`.
        static bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
            float maxDistance = std::numeric_limits<float>::infinity(), LayerMask mask = LayerMask::Everything(),
            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
        /// Every collider touching the sphere, once each, in the order they entered the world.
        static std::vector<Collider*> OverlapSphere(const Vector3& center, float radius,
            LayerMask mask = LayerMask::Everything(),
            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
        /// As `OverlapSphere`, into `results` (cleared first) without allocating once it has room;
        /// returns how many.
        static int OverlapSphere(const Vector3& center, float radius, std::vector<Collider*>& results,
            LayerMask mask = LayerMask::Everything(),
            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

        /// The world's gravity. [Units: m/s²] [Default: (0, -9.81, 0)]
        static Vector3 GetGravity();
        static void SetGravity(const Vector3& gravity);
        /// Whether queries that follow the global setting see triggers. [Default: true]
        static bool GetQueriesHitTriggers();
        static void SetQueriesHitTriggers(bool hitTriggers);

        /// Builds what is pending and gives the simulation room for the scene as it stands, pooled
        /// bodies that are switched off for now included, so that playing it allocates nothing.
        /// A level calls this once it is assembled.
        static void ReserveForPlay();
    };
}
