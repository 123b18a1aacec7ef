#pragma once

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"

namespace engine
{
    /// A directional light (the sun): it shines along its object's forward axis (+z of its
    /// transform), from infinitely far. The renderer uses one: the first active, enabled light.
    class Light final : public Component
    {
    public:
        /// [Default: #FFF4D6, a warm white]
        const Color& GetColor() const { return m_color; }
        void SetColor(const Color& color) { m_color = color; }
        /// Multiplier of the colour. [Range: 0 to 8] [Default: 1]
        float GetIntensity() const { return m_intensity; }
        void SetIntensity(float intensity) { m_intensity = intensity; }
        /// World direction the light travels in (unit length).
        Vector3 Direction() const;

        /// The light the renderer uses, or nullptr.
        static Light* Main();

        void OnEnable() override;
        void OnDisable() override;

        static void Reflect(TypeBuilder<Light>& b)
        {
            b.Field("m_color", &Light::m_color);
            b.Field("m_intensity", &Light::m_intensity);
        }

    private:
        Color m_color{1.0f, 0.957f, 0.839f, 1.0f};
        float m_intensity = 1.0f;
    };
}
