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
        /// Light it gives off, added to what lies behind rather than laid over it: strongest where
        /// the surface faces the eye and fading out towards its outline, so that a sphere reads as
        /// a soft halo of its colour over any background. Only for transparent materials.
        Glow,
    };

    /// A pattern laid over a lit surface in world space, so neighbouring meshes line up.
    enum class MaterialPattern
    {
        /// The colour alone.
        None,
        /// Square flagstones of `PatternScale` metres with darker joints, and a trim along the
        /// mesh's outer edge in x and z, so that an arena reads as one floor with a border.
        Tiles,
        /// Moving ripples and the sun's glitter.
        Water,
    };

    /// The look of a mesh: a base colour, an emissive colour added on top, optional transparency (the
    /// colour's alpha) and lit or unlit shading. Authored in content/materials/NAME.json:
    ///
    ///     {"type": "Material", "Color": "#88AA55", "Emission": "#000000",
    ///      "Transparent": false, "Shading": "Lit", "Pattern": "Tiles", "PatternScale": 2.5,
    ///      "Rim": 0.4}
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

        /// [Default: None]
        MaterialPattern GetPattern() const { return m_pattern; }
        void SetPattern(MaterialPattern pattern) { m_pattern = pattern; }
        /// Size of one tile or ripple of the pattern. [Units: m] [Range: above 0] [Default: 2]
        float GetPatternScale() const { return m_patternScale; }
        void SetPatternScale(float scale) { m_patternScale = scale; }
        /// Strength of the light on the outline facing away from the camera, which separates a
        /// figure from what lies behind it. [Range: 0 to 2] [Default: 0.25]
        float GetRim() const { return m_rim; }
        void SetRim(float rim) { m_rim = rim; }

        bool OnLoaded(std::string& error) override;

        /// The material of renderers that name none: opaque white, lit.
        static const Material& Default();

        static void Reflect(TypeBuilder<Material>& b)
        {
            b.Field("Color", &Material::m_color);
            b.Field("Emission", &Material::m_emission);
            b.Field("Transparent", &Material::m_transparent);
            b.Field("Shading", &Material::m_shading);
            b.Field("Pattern", &Material::m_pattern);
            b.Field("PatternScale", &Material::m_patternScale);
            b.Field("Rim", &Material::m_rim);
        }

    private:
        Color m_color = Color::White();
        Color m_emission = Color::Black();
        bool m_transparent = false;
        MaterialShading m_shading = MaterialShading::Lit;
        MaterialPattern m_pattern = MaterialPattern::None;
        float m_patternScale = 2.0f;
        float m_rim = 0.25f;
    };
}
