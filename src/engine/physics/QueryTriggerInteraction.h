#pragma once

namespace engine
{
    /// Whether a query sees trigger colliders.
    enum class QueryTriggerInteraction
    {
        /// Follow the world's setting (`PhysicsWorld::SetQueriesHitTriggers`, on by default).
        UseGlobal,
        /// Triggers are invisible to the query.
        Ignore,
        /// Triggers are hit like solid colliders.
        Collide,
    };
}
