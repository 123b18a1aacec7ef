#pragma once

#include "engine/math/Math.h"

namespace engine
{
    /// One live particle as the renderer draws it: a camera-facing square centred on a world point.
    struct ParticleQuad
    {
        Vector3 Position{0.0f};
        /// Edge length of the square. [Units: m]
        float Size = 0.1f;
        Color Tint = Color::White();
        /// The picture on the square (a `ParticleSprite`: 0 soft blob, 1 shard, 2 flame, 3 spark, 4 wisp).
        int Sprite = 0;
        /// Share of the tint's light that adds to what lies behind instead of covering it. [Range: 0 to 1]
        float Glow = 0.0f;
        /// Turn of the picture in the view's plane. [Units: radians]
        float Angle = 0.0f;
    };
}
