#include "engine/physics/ShapeGeometry.h"

#include <array>
#include <cmath>

namespace engine::shapes
{
    namespace
    {
        // Around the axis; enough for a navigation bake or a debug view, not for drawing.
        constexpr int c_Segments = 8;
        // Latitude rings per half-sphere, pole excluded.
        constexpr int c_CapRings = 2;

        // Appends the triangle facing away from `inside`; drops degenerate ones (at the poles).
        void AppendOutward(std::vector<Vector3>& out, const Vector3& a, const Vector3& b, const Vector3& c,
            const Vector3& inside)
        {
            const Vector3 normal = glm::cross(b - a, c - a);
            if (glm::dot(normal, normal) < 1e-14f)
                return;
            const Vector3 centroid = (a + b + c) / 3.0f;
            if (glm::dot(normal, centroid - inside) >= 0.0f)
                out.insert(out.end(), {a, b, c});
            else
                out.insert(out.end(), {a, c, b});
        }
    }

    void AppendBox(std::vector<Vector3>& out, const Vector3& center, const Quaternion& rotation, const Vector3& half)
    {
        // Corner i has +x when bit 0 is set, +y for bit 1, +z for bit 2.
        std::array<Vector3, 8> corners;
        for (int i = 0; i < 8; ++i)
        {
            const Vector3 local((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z);
            corners[static_cast<size_t>(i)] = center + rotation * local;
        }
        static constexpr std::array<std::array<int, 4>, 6> c_Faces{{
            {0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6},
        }};
        for (size_t f = 0; f < c_Faces.size(); ++f)
        {
            const auto& q = c_Faces[f];
            // Each face is judged by its own nominal normal, so that flat boxes are wound right too.
            Vector3 localNormal(0.0f);
            localNormal[static_cast<int>(f / 2)] = (f % 2) ? 1.0f : -1.0f;
            const Vector3 inside = corners[static_cast<size_t>(q[0])] - rotation * localNormal;
            AppendOutward(out, corners[q[0]], corners[q[1]], corners[q[2]], inside);
            AppendOutward(out, corners[q[0]], corners[q[2]], corners[q[3]], inside);
        }
    }

    void AppendCapsule(std::vector<Vector3>& out, const Vector3& center, const Quaternion& rotation, float radius,
        float halfStraight)
    {
        const Vector3 x = rotation * math::c_Right;
        const Vector3 y = rotation * math::c_Up;
        const Vector3 z = rotation * math::c_Forward;
        // Rings from the top pole down: each has a centre on the axis and a latitude.
        struct Ring
        {
            float Offset;
            float Latitude;
        };
        std::array<Ring, 2 * (c_CapRings + 1)> rings{};
        size_t count = 0;
        for (int i = 0; i <= c_CapRings; ++i)
            rings[count++] = {halfStraight, 0.5f * math::c_Pi * (1.0f - static_cast<float>(i) / (c_CapRings + 0.0f))};
        for (int i = 0; i <= c_CapRings; ++i)
            rings[count++] = {-halfStraight, -0.5f * math::c_Pi * static_cast<float>(i) / (c_CapRings + 0.0f)};

        auto point = [&](const Ring& ring, int segment) {
            const float angle = 2.0f * math::c_Pi * static_cast<float>(segment) / c_Segments;
            const float across = radius * std::cos(ring.Latitude);
            return center + y * (ring.Offset + radius * std::sin(ring.Latitude))
                + across * (std::cos(angle) * x + std::sin(angle) * z);
        };
        for (size_t r = 0; r + 1 < count; ++r)
        {
            for (int s = 0; s < c_Segments; ++s)
            {
                const Vector3 a = point(rings[r], s);
                const Vector3 b = point(rings[r], s + 1);
                const Vector3 c = point(rings[r + 1], s + 1);
                const Vector3 d = point(rings[r + 1], s);
                // The nearest point of the axis lies inside every convex piece of the surface.
                const float along = 0.5f * (rings[r].Offset + rings[r + 1].Offset);
                const Vector3 inside = center + y * along;
                AppendOutward(out, a, b, c, inside);
                AppendOutward(out, a, c, d, inside);
            }
        }
    }
}
