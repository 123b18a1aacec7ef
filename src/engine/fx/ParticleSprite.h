#pragma once

namespace engine
{
    /// The picture each particle draws on its camera-facing square: a soft round blob (soft), a
    /// hard-edged splinter with a lit facet (shard), a tongue of fire pointing up the screen with a
    /// hot core (flame), a four-pointed glint (spark), or a feathery streak three times as long as
    /// it is tall, lying near the level (wisp).
    enum class ParticleSprite
    {
        Soft,
        Shard,
        Flame,
        Spark,
        Wisp,
    };
}
