#pragma once

#include "engine/math/Math.h"
#include "engine/scene/Asset.h"
#include "engine/scene/Reflection.h"

namespace engine
{
    /// A sky: a vertical gradient from the bottom colour through the horizon colour to the top
    /// colour, drawn behind everything. It also lights the scene: the ambient light and the fog take
    /// their colours from the gradient, and the sun shines through the sky's tint, so a level that
    /// swaps its sky changes its mood as a whole.
    /// Authored in content/materials/NAME.json:
    ///
    ///     {"type": "SkyMaterial", "TopColor": "#3A6FD8", "HorizonColor": "#CFE3F5",
    ///      "BottomColor": "#7D8C99", "Exponent": 1.0, "AmbientIntensity": 0.55, "FogDensity": 0.005,
    ///      "SunTint": "#FFFFFF", "SunIntensity": 1.0}
    class SkyMaterial final : public Asset
    {
    public:
        /// Colour straight up. [Default: #4A7FD0]
        const Color& GetTopColor() const { return m_topColor; }
        void SetTopColor(const Color& c) { m_topColor = c; }
        /// Colour at the horizon, and the colour of the fog. [Default: #D6E6F2]
        const Color& GetHorizonColor() const { return m_horizonColor; }
        void SetHorizonColor(const Color& c) { m_horizonColor = c; }
        /// Colour straight down. [Default: #8A9299]
        const Color& GetBottomColor() const { return m_bottomColor; }
        void SetBottomColor(const Color& c) { m_bottomColor = c; }
        /// Sharpness of the gradient: above 1 the horizon colour spreads further up and down.
        /// [Range: 0.05 to 10] [Default: 1]
        float GetExponent() const { return m_exponent; }
        void SetExponent(float exponent) { m_exponent = exponent; }
        /// Strength of the ambient light taken from the gradient. [Range: 0 to 2] [Default: 0.55]
        float GetAmbientIntensity() const { return m_ambientIntensity; }
        void SetAmbientIntensity(float intensity) { m_ambientIntensity = intensity; }
        /// Density of the exponential fog: a surface d metres away keeps exp(-density * d) of its
        /// colour. 0 turns the fog off. [Units: 1/m] [Default: 0.005]
        float GetFogDensity() const { return m_fogDensity; }
        void SetFogDensity(float density) { m_fogDensity = density; }
        /// Colour the sun's light is multiplied by under this sky: white leaves the sun as it is, a
        /// pale blue makes it moonlight. [Default: white]
        const Color& GetSunTint() const { return m_sunTint; }
        void SetSunTint(const Color& c) { m_sunTint = c; }
        /// Multiplier of the sun's intensity under this sky. [Range: 0 to 8] [Default: 1]
        float GetSunIntensity() const { return m_sunIntensity; }
        void SetSunIntensity(float intensity) { m_sunIntensity = intensity; }
        /// What the sky makes of a sun of colour `sunColor` (intensity included): the tint times
        /// the sky's sun intensity.
        Vector3 SunLight(const Vector3& sunColor) const;

        /// Ambient light: a hemisphere average of the gradient (mostly sky, some ground) times the
        /// ambient intensity.
        Color AmbientColor() const;
        /// Fog colour: the horizon colour, so distant things melt into the sky.
        Color FogColor() const { return m_horizonColor; }
        /// The gradient colour seen along a world direction.
        Color Evaluate(const Vector3& direction) const;

        bool OnLoaded(std::string& error) override;

        static void Reflect(TypeBuilder<SkyMaterial>& b)
        {
            b.Field("TopColor", &SkyMaterial::m_topColor);
            b.Field("HorizonColor", &SkyMaterial::m_horizonColor);
            b.Field("BottomColor", &SkyMaterial::m_bottomColor);
            b.Field("Exponent", &SkyMaterial::m_exponent);
            b.Field("AmbientIntensity", &SkyMaterial::m_ambientIntensity);
            b.Field("FogDensity", &SkyMaterial::m_fogDensity);
            b.Field("SunTint", &SkyMaterial::m_sunTint);
            b.Field("SunIntensity", &SkyMaterial::m_sunIntensity);
        }

    private:
        Color m_topColor{0.29f, 0.50f, 0.82f, 1.0f};
        Color m_horizonColor{0.84f, 0.90f, 0.95f, 1.0f};
        Color m_bottomColor{0.54f, 0.57f, 0.60f, 1.0f};
        float m_exponent = 1.0f;
        float m_ambientIntensity = 0.55f;
        float m_fogDensity = 0.005f;
        Color m_sunTint{1.0f, 1.0f, 1.0f, 1.0f};
        float m_sunIntensity = 1.0f;
    };
}
