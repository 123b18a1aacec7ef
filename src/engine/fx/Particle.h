#pragma once

#include "engine/math/Math.h"

namespace engine
{
    /// One live particle as handed to and from a caller's buffer. Positions and velocities are in
    /// the system's simulation space. A particle whose remaining lifetime is 0 or less dies at the
    /// next simulation step.
    struct Particle
    {
        Vector3 Position{0.0f};
        Vector3 Velocity{0.0f};
        /// [Units: s]
        float RemainingLifetime = 0.0f;
        /// [Units: s]
        float StartLifetime = 0.0f;
        /// [Units: m]
        float StartSize = 1.0f;
        Color StartColor = Color::White();
        /// The particle's own draw from 0 to 1: its start angle and which way it turns.
        float Seed = 0.0f;
    };
}
