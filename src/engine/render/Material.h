#pragma once

#include "engine/math/Math.h"
#include "engine/scene/Asset.h"
#include "engine/scene/Reflection.h"

namespace engine
{
    /// How a material reacts to the light.
    enum class MaterialShading
    {
        /// Flat-shaded by the directional light and the sky's ambient.
        Lit,
        /// Its colour as it is, whatever the light (still fogged).
        Unlit,
    };

    /// The look of a mesh: a base colour, an emissive colour added on top, optional transparency (the
    /// colour's alpha) and lit or unlit shading. Authored in content/materials/NAME.json:
    ///
    ///     {"type": "Material", "Color": "#88AA55", "Emission": "#000000",
    ///      "Transparent": false, "Shading": "Lit"}
    ///
    /// Every member is optional; the defaults are an opaque white lit surface.
    class Material final : public Asset
    {
    public:
        Material() = default;
        Material(const Color& color, MaterialShading shading = MaterialShading::Lit) : m_color(color), m_shading(shading) {}

        /// Base colour; its alpha is the opacity of a transparent material. [Default: white]
        const Color& GetColor() const { return m_color; }
        void SetColor(const Color& color) { m_color = color; }
        /// Light the surface gives off by itself, added after shading. [Default: black]
        const Color& GetEmission() const { return m_emission; }
        void SetEmission(const Color& color) { m_emission = color; }
        /// Blended over what lies behind it, drawn after every opaque mesh. [Default: false]
        bool IsTransparent() const { return m_transparent; }
        void SetTransparent(bool transparent) { m_transparent = transparent; }
        /// [Default: Lit]
        MaterialShading GetShading() const { return m_shading; }
        void SetShading(MaterialShading shading) { m_shading = shading; }

        /// The material of renderers that name none: opaque white, lit.
        static const Material& Default();

        static void Reflect(TypeBuilder<Material>& b)
        {
            b.Field("Color", &Material::m_color);
            b.Field("Emission", &Material::m_emission);
            b.Field("Transparent", &Material::m_transparent);
            b.Field("Shading", &Material::m_shading);
        }

    private:
        Color m_color = Color::White();
        Color m_emission = Color::Black();
        bool m_transparent = false;
        MaterialShading m_shading = MaterialShading::Lit;
    };
}
