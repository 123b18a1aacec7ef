/*
 * Checks the triangle lists built for the primitive shapes, without an engine or any drawing. Each
 * parameter pairs a shape with the corners of its expected bounding box, and two parameterised
 * tests run on it: one measures the extent, the other compares stored normals with winding and
 * direction. A last test pins the box's vertex count.
 */
#include "engine/render/detail/PrimitiveMeshBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using engine::PrimitiveType;
using engine::Vector3;
using engine::detail::BuildPrimitiveMesh;
using engine::detail::MeshVertex;

namespace
{
    struct PrimitiveCase
    {
        PrimitiveType Type;
        std::string Name;
        Vector3 Min;
        Vector3 Max;
    };

    class PrimitiveMesh : public ::testing::TestWithParam<PrimitiveCase>
    {
    };
}

TEST_P(PrimitiveMesh, SpansItsDocumentedUnitBounds)
{
    const PrimitiveCase& c = GetParam();
    const std::vector<MeshVertex> mesh = BuildPrimitiveMesh(c.Type);
    ASSERT_FALSE(mesh.empty());
    ASSERT_EQ(mesh.size() % 3, 0u);
    // Both corners start inverted, so the first vertex replaces them whatever its position.
    Vector3 lo(1e9f), hi(-1e9f);
    for (const MeshVertex& v : mesh)
    {
        lo = glm::min(lo, v.Position);
        hi = glm::max(hi, v.Position);
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        // Round meshes touch their radius at the facet corners only; 3 % slack covers that.
        EXPECT_NEAR(lo[axis], c.Min[axis], 0.03f) << c.Name << " axis " << axis;
        EXPECT_NEAR(hi[axis], c.Max[axis], 0.03f) << c.Name << " axis " << axis;
    }
}

TEST_P(PrimitiveMesh, FacesCarryUnitOutwardNormalsThatMatchTheirWinding)
{
    const PrimitiveCase& c = GetParam();
    const std::vector<MeshVertex> mesh = BuildPrimitiveMesh(c.Type);
    // Outward is judged from a point behind the face. The plane lies at y = 0, so the origin would
    // give a dot product of 0; from (0, -1, 0) an upward normal gives 1.
    const Vector3 inside = c.Type == PrimitiveType::Plane ? Vector3(0, -1, 0) : Vector3(0.0f);
    for (size_t i = 0; i < mesh.size(); i += 3)
    {
        const Vector3 n = mesh[i].Normal;
        EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
        EXPECT_EQ(mesh[i + 1].Normal, n) << "flat shading: one normal per face";
        EXPECT_EQ(mesh[i + 2].Normal, n);
        // Counter-clockwise corners give a cross product along the normal; 0.999 allows about 2.6
        // degrees between them. Swapping two corners flips the sign and fails.
        const Vector3 wound = glm::normalize(glm::cross(mesh[i + 1].Position - mesh[i].Position, mesh[i + 2].Position - mesh[i].Position));
        EXPECT_GT(glm::dot(wound, n), 0.999f) << c.Name << " face " << i / 3;
        const Vector3 centroid = (mesh[i].Position + mesh[i + 1].Position + mesh[i + 2].Position) / 3.0f;
        EXPECT_GT(glm::dot(n, centroid - inside), 0.0f) << c.Name << " face " << i / 3 << " points inwards";
    }
}

// The names become test name suffixes, so they must be unique and free of spaces or dashes.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PrimitiveMesh,
    ::testing::Values(PrimitiveCase{PrimitiveType::Box, "Box", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
                      PrimitiveCase{PrimitiveType::Sphere, "Sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
                      PrimitiveCase{PrimitiveType::Capsule, "Capsule", {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}},
                      PrimitiveCase{PrimitiveType::Cylinder, "Cylinder", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
                      PrimitiveCase{PrimitiveType::Cone, "Cone", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
                      PrimitiveCase{PrimitiveType::Plane, "Plane", {-0.5f, 0.0f, -0.5f}, {0.5f, 0.0f, 0.5f}}),
    [](const ::testing::TestParamInfo<PrimitiveCase>& info) { return info.param.Name; });

TEST(PrimitiveMeshBox, HasTwelveTriangles)
{
    // 6 sides * 2 triangles * 3 corners = 36, as corners are not shared between triangles.
    EXPECT_EQ(BuildPrimitiveMesh(PrimitiveType::Box).size(), 36u);
}
