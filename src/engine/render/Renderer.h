#pragma once

#include "engine/math/Math.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"

#include <memory>

namespace engine
{
    /// Base of what draws a mesh for its object: the material and a colour multiplied into it.
    /// Disabling a renderer hides it and nothing else. Renderers of the running scene register with
    /// the render system while active and enabled.
    class Renderer : public Component
    {
    public:
        /// The material (shared asset); nullptr draws with the default opaque white.
        const std::shared_ptr<Material>& GetMaterial() const { return m_material; }
        void SetMaterial(std::shared_ptr<Material> material) { m_material = std::move(material); }
        /// Multiplied into the material's colour, so a white material shows exactly this colour.
        /// [Default: white]
        const Color& GetColor() const { return m_color; }
        void SetColor(const Color& color) { m_color = color; }
        /// Throws a shadow from the sun onto what lies behind it. [Default: true]
        bool GetCastShadows() const { return m_castShadows; }
        void SetCastShadows(bool cast) { m_castShadows = cast; }

        /// The material drawn: the assigned one or the default.
        const Material& EffectiveMaterial() const;

        template <class T>
        static void Reflect(TypeBuilder<T>& b)
        {
            b.Field("m_material", &Renderer::m_material);
            b.Field("m_color", &Renderer::m_color);
            b.Field("m_castShadows", &Renderer::m_castShadows);
        }

    protected:
        std::shared_ptr<Material> m_material;
        Color m_color = Color::White();
        bool m_castShadows = true;
    };
}
