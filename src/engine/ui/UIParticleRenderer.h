#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"

namespace engine
{
    /// Draws the particle systems of its object inside the UI canvas. Particles simulate in the
    /// object's local space in units of `m_scale` canvas units, so effects authored at world sizes
    /// show at a readable size on the canvas; code that moves particles towards canvas points
    /// divides those points by the scale.
    class UIParticleRenderer final : public Component
    {
    public:
        /// Canvas units per particle unit. [Default: 100]
        float GetScale() const { return m_scale; }
        void SetScale(float scale) { m_scale = scale; }

        static void Reflect(TypeBuilder<UIParticleRenderer>& b) { b.Field("m_scale", &UIParticleRenderer::m_scale); }

    private:
        float m_scale = 100.0f;
    };
}
