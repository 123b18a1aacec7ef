/*
 * Converts each tweenable type to and from a flat float array, so getters and setters of different
 * types can share one callback form. `Tweens::To` picks the traits from the getter's return type,
 * packs the end value and each getter result with `Store`, and unpacks floats for the setter with
 * `Load`. The kind travels beside the floats, because four floats alone do not tell a Quaternion
 * from a Color.
 */
#pragma once

#include "engine/math/Math.h"

#include <cstdint>

namespace engine
{
    /// Kinds of value a tween interpolates. Rotations interpolate the shortest way round.
    enum class TweenValueKind : uint8_t
    {
        Float,
        Vector2,
        Vector3,
        Vector4,
        Quaternion,
        Color,
    };

    /// Packs a tweened value into four floats and back; the runner works on the packed form only.
    template <class T>
    struct TweenValueTraits;

    // `Store` writes just the components its type has, here one, and leaves the rest of `out`
    // untouched; `Tweens::To` zeroes its array of four first. The primary template has no body, so
    // a type without a specialization fails to compile.
    template <>
    struct TweenValueTraits<float>
    {
        static constexpr TweenValueKind c_Kind = TweenValueKind::Float;
        static void Store(float v, float* out) { out[0] = v; }
        static float Load(const float* in) { return in[0]; }
    };
    template <>
    struct TweenValueTraits<Vector2>
    {
        static constexpr TweenValueKind c_Kind = TweenValueKind::Vector2;
        static void Store(const Vector2& v, float* out)
        {
            out[0] = v.x;
            out[1] = v.y;
        }
        static Vector2 Load(const float* in) { return {in[0], in[1]}; }
    };
    template <>
    struct TweenValueTraits<Vector3>
    {
        static constexpr TweenValueKind c_Kind = TweenValueKind::Vector3;
        static void Store(const Vector3& v, float* out)
        {
            out[0] = v.x;
            out[1] = v.y;
            out[2] = v.z;
        }
        static Vector3 Load(const float* in) { return {in[0], in[1], in[2]}; }
    };
    template <>
    struct TweenValueTraits<Vector4>
    {
        static constexpr TweenValueKind c_Kind = TweenValueKind::Vector4;
        static void Store(const Vector4& v, float* out)
        {
            out[0] = v.x;
            out[1] = v.y;
            out[2] = v.z;
            out[3] = v.w;
        }
        static Vector4 Load(const float* in) { return {in[0], in[1], in[2], in[3]}; }
    };
    template <>
    struct TweenValueTraits<Quaternion>
    {
        static constexpr TweenValueKind c_Kind = TweenValueKind::Quaternion;
        static void Store(const Quaternion& q, float* out)
        {
            out[0] = q.x;
            out[1] = q.y;
            out[2] = q.z;
            out[3] = q.w;
        }
        // The constructor takes w first while the packed order is x, y, z, w, so in[3] leads: {0,
        // 0, 0, 1} loads as Quaternion(1, 0, 0, 0).
        static Quaternion Load(const float* in) { return Quaternion(in[3], in[0], in[1], in[2]); }
    };
    template <>
    struct TweenValueTraits<Color>
    {
        static constexpr TweenValueKind c_Kind = TweenValueKind::Color;
        static void Store(const Color& c, float* out)
        {
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
            out[3] = c.a;
        }
        static Color Load(const float* in) { return {in[0], in[1], in[2], in[3]}; }
    };
}
