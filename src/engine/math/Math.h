#pragma once

// The engine's vector types. World space is left-handed: x right, y up, z forward. Angles at the
// API are degrees; Euler angles apply z, then x, then y (roll, pitch, yaw).

#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace engine
{
    using Vector2 = glm::vec2;
    using Vector3 = glm::vec3;
    using Vector4 = glm::vec4;
    using Quaternion = glm::quat;
    using Matrix4 = glm::mat4;

    /// An RGBA colour with components in [0, 1].
    struct Color
    {
        float r = 1.0f;
        float g = 1.0f;
        float b = 1.0f;
        float a = 1.0f;

        constexpr Color() = default;
        constexpr Color(float red, float green, float blue, float alpha = 1.0f) : r(red), g(green), b(blue), a(alpha) {}

        bool operator==(const Color&) const = default;

        static constexpr Color White() { return {1, 1, 1, 1}; }
        static constexpr Color Black() { return {0, 0, 0, 1}; }
        static constexpr Color Clear() { return {0, 0, 0, 0}; }
    };

    namespace math
    {
        inline constexpr float c_Pi = 3.14159265358979323846f;
        inline constexpr float c_Deg2Rad = c_Pi / 180.0f;
        inline constexpr float c_Rad2Deg = 180.0f / c_Pi;

        inline constexpr Vector3 c_Right{1, 0, 0};
        inline constexpr Vector3 c_Up{0, 1, 0};
        inline constexpr Vector3 c_Forward{0, 0, 1};

        inline Quaternion Identity() { return Quaternion(1, 0, 0, 0); }

        /// Rotation from Euler angles in degrees, applied z, then x, then y.
        Quaternion Euler(const Vector3& degrees);
        inline Quaternion Euler(float x, float y, float z) { return Euler(Vector3(x, y, z)); }
        /// Euler angles in degrees (each in [0, 360)) of a rotation, inverse of `Euler`.
        Vector3 ToEuler(const Quaternion& q);
        /// Rotation of `degrees` about `axis`.
        Quaternion AngleAxis(float degrees, const Vector3& axis);
        /// Rotation whose forward (+z) is `forward` and whose up is as close to `up` as possible.
        Quaternion LookRotation(const Vector3& forward, const Vector3& up = c_Up);
        /// Angle in degrees between two rotations.
        float Angle(const Quaternion& a, const Quaternion& b);
        /// Angle in degrees between two vectors.
        float Angle(const Vector3& a, const Vector3& b);
        /// Spherical interpolation the short way round, t clamped to [0, 1].
        Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);

        inline float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
        inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
        inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
        inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
        inline Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * Clamp01(t); }
        inline float InverseLerp(float a, float b, float v) { return a == b ? 0.0f : Clamp01((v - a) / (b - a)); }
        inline float MoveTowards(float current, float target, float maxDelta)
        {
            if (std::fabs(target - current) <= maxDelta)
                return target;
            return current + (target > current ? maxDelta : -maxDelta);
        }
        Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistance);
        inline float Distance(const Vector3& a, const Vector3& b) { return glm::length(a - b); }
        inline float Magnitude(const Vector3& v) { return glm::length(v); }
        inline Vector3 Normalized(const Vector3& v)
        {
            float len = glm::length(v);
            return len > 1e-6f ? v / len : Vector3(0.0f);
        }
        inline bool Approximately(float a, float b, float eps = 1e-5f) { return std::fabs(a - b) <= eps; }

        /// Translation-rotation-scale matrix.
        Matrix4 Trs(const Vector3& position, const Quaternion& rotation, const Vector3& scale);
        /// Splits an affine matrix into translation, rotation and (positive) scale.
        void Decompose(const Matrix4& m, Vector3& position, Quaternion& rotation, Vector3& scale);
    }
}
