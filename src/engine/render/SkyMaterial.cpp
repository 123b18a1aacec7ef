/*
 * Turns a sky's colours and factors into light: a gradient colour for a direction, one averaged
 * ambient colour, and the sun's light as tinted by the sky. Each result is computed afresh from
 * the fields, so a change made through a setter shows in the next call. OnLoaded checks the
 * ranges; the setters do not, so values set from code are used as given.
 */
#include "engine/render/SkyMaterial.h"

#include <cmath>

namespace engine
{
    namespace
    {
        Color Mix(const Color& a, const Color& b, float t)
        {
            return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
        }
    }

    Color SkyMaterial::AmbientColor() const
    {
        // Weights of a hemisphere seen from an upward-facing surface, with a little bounce from below.
        const float k = m_ambientIntensity;
        return {(m_topColor.r * 0.45f + m_horizonColor.r * 0.35f + m_bottomColor.r * 0.2f) * k,
                (m_topColor.g * 0.45f + m_horizonColor.g * 0.35f + m_bottomColor.g * 0.2f) * k,
                (m_topColor.b * 0.45f + m_horizonColor.b * 0.35f + m_bottomColor.b * 0.2f) * k, 1.0f};
    }

    Color SkyMaterial::Evaluate(const Vector3& direction) const
    {
        const Vector3 d = math::Normalized(direction);
        const float e = m_exponent;
        // The height picks the far colour and its power is the blend weight: with exponent 2, a
        // direction with y 0.5 goes 0.25 of the way from horizon to top. At y 0 the weight is 0,
        // so the halves meet without a seam.
        if (d.y >= 0.0f)
            return Mix(m_horizonColor, m_topColor, std::pow(d.y, e));
        return Mix(m_horizonColor, m_bottomColor, std::pow(-d.y, e));
    }

    Vector3 SkyMaterial::SunLight(const Vector3& sunColor) const
    {
        return sunColor * Vector3(m_sunTint.r, m_sunTint.g, m_sunTint.b) * m_sunIntensity;
    }

    bool SkyMaterial::OnLoaded(std::string& error)
    {
        // The ranges are tested in negated form so that a NaN, which fails these comparisons, is
        // refused too.
        if (!(m_exponent >= 0.05f && m_exponent <= 10.0f))
        {
            error = "Exponent: must lie between 0.05 and 10";
            return false;
        }
        if (!(m_fogDensity >= 0.0f))
        {
            error = "FogDensity: must not be negative";
            return false;
        }
        if (!(m_ambientIntensity >= 0.0f))
        {
            error = "AmbientIntensity: must not be negative";
            return false;
        }
        if (!(m_sunIntensity >= 0.0f && m_sunIntensity <= 8.0f))
        {
            error = "SunIntensity: must lie between 0 and 8";
            return false;
        }
        if (!(m_sunTint.r >= 0.0f && m_sunTint.g >= 0.0f && m_sunTint.b >= 0.0f))
        {
            error = "SunTint: must not be negative";
            return false;
        }
        return true;
    }
}
