#pragma once

#include "engine/fx/ParticleSprite.h"
#include "engine/scene/Reflection.h"

#include <cmath>
#include <string>

namespace engine
{
    /// How a system's particles look on screen: their picture, how much of their light adds to what
    /// lies behind them instead of covering it, and how fast they turn.
    struct ParticleLookModule
    {
        /// [Default: Soft]
        ParticleSprite Sprite = ParticleSprite::Soft;
        /// 0 covers what lies behind like paint, 1 adds to it like light (flames, glints).
        /// [Range: 0 to 1] [Default: 0]
        float Glow = 0.0f;
        /// Turning of each particle in the view's plane; each starts at a random angle (a wisp near
        /// the level) and half of them turn the other way. Soft blobs and flames stay upright. [Units: degrees/s] [Default: 0]
        float Spin = 0.0f;

        std::string ContentProblem() const
        {
            if (!(Glow >= 0.0f && Glow <= 1.0f))
                return "Glow: must be from 0 to 1";
            if (!std::isfinite(Spin))
                return "Spin: must be a finite number of degrees per second";
            return {};
        }

        static void Reflect(TypeBuilder<ParticleLookModule>& b)
        {
            using M = ParticleLookModule;
            b.Field("Sprite", &M::Sprite).Field("Glow", &M::Glow).Field("Spin", &M::Spin);
        }
    };
}
