/*
 * Converts between Euler angles, quaternions and matrices, and offers the angle, interpolation and
 * stepping helpers that need more than a line. Angles enter and leave in degrees and are turned
 * into radians only around the glm calls. Euler and ToEuler must keep the same axis order, and Trs
 * and Decompose the same column layout, or round trips break.
 */
#include "engine/math/Math.h"

#include <glm/gtc/matrix_transform.hpp>

namespace engine::math
{
    Quaternion Euler(const Vector3& degrees)
    {
        Vector3 r = degrees * c_Deg2Rad;
        Quaternion qx = glm::angleAxis(r.x, c_Right);
        Quaternion qy = glm::angleAxis(r.y, c_Up);
        Quaternion qz = glm::angleAxis(r.z, c_Forward);
        // z first, then x, then y: the rightmost factor applies first.
        return glm::normalize(qy * qx * qz);
    }

    namespace
    {
        float Wrap360(float degrees)
        {
            // fmod keeps the sign of its input, so -30 stays -30 here and becomes 330 below.
            float d = std::fmod(degrees, 360.0f);
            if (d < 0.0f)
                d += 360.0f;
            // Values a rounding error short of a full turn become 0 instead of 359.99999.
            if (d >= 359.9999f)
                d = 0.0f;
            return d;
        }
    }

    Vector3 ToEuler(const Quaternion& qIn)
    {
        Quaternion q = glm::normalize(qIn);
        // Rotation matrix R = Ry * Rx * Rz; read the angles back from its elements.
        glm::mat3 m = glm::mat3_cast(q);
        // glm is column-major: m[col][row].
        float m12 = m[2][1]; // row 1, col 2
        float sx = -m12;
        // Rounding can push the sine just past 1, where asin gives NaN.
        sx = Clamp(sx, -1.0f, 1.0f);
        float x = std::asin(sx);
        float y, z;
        // asin keeps x within 90 degrees of level, so (100, 0, 0) comes back as the equal rotation
        // (80, 180, 180). Near 90 degrees the cosine of x vanishes and both atan2 calls would read
        // noise.
        if (std::fabs(sx) < 0.99999f)
        {
            y = std::atan2(m[2][0], m[2][2]);
            z = std::atan2(m[0][1], m[1][1]);
        }
        else
        {
            // Gimbal lock: fold the roll into the yaw.
            y = std::atan2(-m[0][2], m[0][0]);
            // At x = 90 only yaw minus roll is defined: (90, 50, 20) returns as (90, 30, 0).
            z = 0.0f;
        }
        return {Wrap360(x * c_Rad2Deg), Wrap360(y * c_Rad2Deg), Wrap360(z * c_Rad2Deg)};
    }

    Quaternion AngleAxis(float degrees, const Vector3& axis)
    {
        return glm::angleAxis(degrees * c_Deg2Rad, Normalized(axis));
    }

    Quaternion LookRotation(const Vector3& forwardIn, const Vector3& upIn)
    {
        Vector3 forward = Normalized(forwardIn);
        if (glm::length(forward) < 1e-6f)
            return Identity();
        Vector3 up = upIn;
        // Left-handed basis: right = up x forward.
        Vector3 right = glm::cross(up, forward);
        if (glm::length(right) < 1e-6f)
        {
            // With up parallel to forward the cross product vanishes. Looking straight up, -z
            // serves as up, which gives right = +x.
            up = std::fabs(forward.y) < 0.99f ? c_Up : Vector3(0, 0, -1);
            right = glm::cross(up, forward);
        }
        right = glm::normalize(right);
        // Recomputed because the given up need not be perpendicular to forward, and quat_cast
        // needs an orthonormal basis.
        up = glm::cross(forward, right);
        glm::mat3 basis(right, up, forward);
        return glm::normalize(glm::quat_cast(basis));
    }

    float Angle(const Quaternion& a, const Quaternion& b)
    {
        // q and -q are the same rotation, so the sign is dropped and the result stays within 0 to
        // 180 degrees.
        float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
        d = std::min(d, 1.0f);
        return 2.0f * std::acos(d) * c_Rad2Deg;
    }

    float Angle(const Vector3& a, const Vector3& b)
    {
        float la = glm::length(a), lb = glm::length(b);
        if (la < 1e-6f || lb < 1e-6f)
            return 0.0f;
        float c = Clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f);
        return std::acos(c) * c_Rad2Deg;
    }

    Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t)
    {
        t = Clamp01(t);
        Quaternion bb = glm::dot(a, b) < 0.0f ? -b : b;
        return glm::normalize(glm::slerp(a, bb, t));
    }

    Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistance)
    {
        Vector3 d = target - current;
        float len = glm::length(d);
        // Returning the target itself prevents overshoot and makes arrival exact.
        if (len <= maxDistance || len < 1e-9f)
            return target;
        return current + d / len * maxDistance;
    }

    Matrix4 Trs(const Vector3& position, const Quaternion& rotation, const Vector3& scale)
    {
        Matrix4 m = glm::mat4_cast(rotation);
        // Scaling the columns applies scale before rotation.
        m[0] *= scale.x;
        m[1] *= scale.y;
        m[2] *= scale.z;
        m[3] = Vector4(position, 1.0f);
        return m;
    }

    void Decompose(const Matrix4& m, Vector3& position, Quaternion& rotation, Vector3& scale)
    {
        position = Vector3(m[3]);
        Vector3 c0(m[0]), c1(m[1]), c2(m[2]);
        scale = {glm::length(c0), glm::length(c1), glm::length(c2)};
        // A negative determinant means a mirrored matrix. The flip is always put on x, so a scale
        // of (1, -1, 1) comes back as (-1, 1, 1) with a rotation that makes up for it.
        if (glm::dot(glm::cross(c0, c1), c2) < 0.0f)
            scale.x = -scale.x;
        // A zero scale leaves its column at zero instead of dividing into NaN.
        glm::mat3 r(scale.x != 0 ? c0 / scale.x : c0, scale.y != 0 ? c1 / scale.y : c1,
                    scale.z != 0 ? c2 / scale.z : c2);
        rotation = glm::normalize(glm::quat_cast(r));
    }
}
