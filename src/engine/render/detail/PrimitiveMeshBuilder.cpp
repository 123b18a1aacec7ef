/*
 * Turns a primitive type into a list of flat-shaded triangles centred on the origin. Box and plane
 * lay out their corners directly, while the round shapes only describe a profile that Lathe sweeps
 * about the y axis. All of them go through AddTriangle, which alone decides winding and normal, so
 * the shape code may pass corners in either order. Nothing is kept between calls: each build
 * returns a new vector.
 */
#include "engine/render/detail/PrimitiveMeshBuilder.h"

#include <cmath>

namespace engine::detail
{
    namespace
    {
        // Tessellation of the round primitives: few enough faces to read as low-poly facets.
        constexpr int c_Segments = 12;
        // Bands from pole to pole, 22.5 degrees each, so the profile has nine points.
        constexpr int c_SphereRings = 8;
        // Bands per hemisphere of the capsule, 30 degrees each.
        constexpr int c_CapRings = 3;

        /// Appends a triangle, flipped if needed so that its normal points away from `inside`.
        void AddTriangle(std::vector<MeshVertex>& out, Vector3 a, Vector3 b, Vector3 c, const Vector3& inside)
        {
            Vector3 n = glm::cross(b - a, c - a);
            const float len = glm::length(n);
            // Zero-area triangles appear wherever a profile touches the axis: at the cone's tip
            // v10 equals v11, so one triangle of each quad vanishes. Leaving here also avoids
            // dividing by zero below.
            if (len < 1e-9f)
                return;
            n /= len;
            const Vector3 centroid = (a + b + c) / 3.0f;
            if (glm::dot(n, centroid - inside) < 0.0f)
            {
                // Swapping two corners reverses the cross product, so the normal has to be negated
                // with it to keep winding and normal in agreement.
                std::swap(b, c);
                n = -n;
            }
            out.push_back({a, n});
            out.push_back({b, n});
            out.push_back({c, n});
        }

        /// A solid of revolution about y from a profile of (radius, height) points, bottom to top.
        /// The mesh is convex, so the origin is inside every face.
        std::vector<MeshVertex> Lathe(const std::vector<Vector2>& profile)
        {
            std::vector<MeshVertex> out;
            const Vector3 inside(0.0f);
            // Written as i + 1 so that an empty profile gives no bands instead of wrapping around
            // below zero.
            for (size_t i = 0; i + 1 < profile.size(); ++i)
            {
                const Vector2 p0 = profile[i];
                const Vector2 p1 = profile[i + 1];
                for (int s = 0; s < c_Segments; ++s)
                {
                    const float a0 = 2.0f * math::c_Pi * static_cast<float>(s) / c_Segments;
                    const float a1 = 2.0f * math::c_Pi * static_cast<float>(s + 1) / c_Segments;
                    const Vector3 v00(p0.x * std::cos(a0), p0.y, p0.x * std::sin(a0));
                    const Vector3 v01(p0.x * std::cos(a1), p0.y, p0.x * std::sin(a1));
                    const Vector3 v10(p1.x * std::cos(a0), p1.y, p1.x * std::sin(a0));
                    const Vector3 v11(p1.x * std::cos(a1), p1.y, p1.x * std::sin(a1));
                    AddTriangle(out, v00, v01, v11, inside);
                    AddTriangle(out, v00, v11, v10, inside);
                }
            }
            return out;
        }

        std::vector<MeshVertex> Box()
        {
            std::vector<MeshVertex> out;
            const Vector3 inside(0.0f);
            for (int axis = 0; axis < 3; ++axis)
            {
                for (float sign : {-1.0f, 1.0f})
                {
                    // The two axes that span the face: for axis 1 (y) they are 2 (z) and 0 (x).
                    // The corners run round its rim, so 0-1-2 and 0-2-3 cover it without overlap.
                    const int u = (axis + 1) % 3;
                    const int v = (axis + 2) % 3;
                    Vector3 corners[4];
                    for (int k = 0; k < 4; ++k)
                    {
                        Vector3 p(0.0f);
                        p[axis] = 0.5f * sign;
                        p[u] = (k == 1 || k == 2) ? 0.5f : -0.5f;
                        p[v] = (k >= 2) ? 0.5f : -0.5f;
                        corners[k] = p;
                    }
                    AddTriangle(out, corners[0], corners[1], corners[2], inside);
                    AddTriangle(out, corners[0], corners[2], corners[3], inside);
                }
            }
            return out;
        }

        std::vector<MeshVertex> Sphere()
        {
            std::vector<Vector2> profile;
            for (int r = 0; r <= c_SphereRings; ++r)
            {
                const float phi = -0.5f * math::c_Pi + math::c_Pi * static_cast<float>(r) / c_SphereRings;
                profile.emplace_back(0.5f * std::cos(phi), 0.5f * std::sin(phi));
            }
            // The cosine of a rounded quarter turn is not exactly zero. Forcing it makes the
            // ring's points coincide, so AddTriangle drops the slivers at the poles.
            profile.front().x = 0.0f;
            profile.back().x = 0.0f;
            return Lathe(profile);
        }

        std::vector<MeshVertex> Capsule()
        {
            // Two hemispheres of radius 0.5 whose centres sit 0.5 above and below the middle.
            std::vector<Vector2> profile;
            for (int r = 0; r <= c_CapRings; ++r)
            {
                const float phi = -0.5f * math::c_Pi + 0.5f * math::c_Pi * static_cast<float>(r) / c_CapRings;
                profile.emplace_back(0.5f * std::cos(phi), -0.5f + 0.5f * std::sin(phi));
            }
            // The lower cap ended at (0.5, -0.5) and this one starts at (0.5, 0.5), so Lathe joins
            // them with the straight wall. The whole is 2 high.
            for (int r = 0; r <= c_CapRings; ++r)
            {
                const float phi = 0.5f * math::c_Pi * static_cast<float>(r) / c_CapRings;
                profile.emplace_back(0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi));
            }
            profile.front().x = 0.0f;
            profile.back().x = 0.0f;
            return Lathe(profile);
        }

        std::vector<MeshVertex> Plane()
        {
            std::vector<MeshVertex> out;
            // The origin lies in the plane itself and could not tell its sides apart, so a point
            // below makes the normals face up.
            const Vector3 below(0.0f, -1.0f, 0.0f);
            const Vector3 a(-0.5f, 0, -0.5f), b(-0.5f, 0, 0.5f), c(0.5f, 0, 0.5f), d(0.5f, 0, -0.5f);
            AddTriangle(out, a, b, c, below);
            AddTriangle(out, a, c, d, below);
            return out;
        }
    }

    std::vector<MeshVertex> BuildPrimitiveMesh(PrimitiveType type)
    {
        switch (type)
        {
        case PrimitiveType::Box:
            return Box();
        case PrimitiveType::Sphere:
            return Sphere();
        case PrimitiveType::Capsule:
            return Capsule();
        case PrimitiveType::Cylinder:
            // The three pairs of points give the bottom disc, the wall and the top disc.
            return Lathe({{0.0f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {0.0f, 0.5f}});
        case PrimitiveType::Cone:
            return Lathe({{0.0f, -0.5f}, {0.5f, -0.5f}, {0.0f, 0.5f}});
        case PrimitiveType::Plane:
            return Plane();
        }
        // Reached only by a value that matches no case above.
        return Box();
    }
}
