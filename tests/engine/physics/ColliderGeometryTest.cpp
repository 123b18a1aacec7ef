/*
 * Checks the world-space triangles that colliders append to a flat list, where each run of three
 * points is one triangle, against geometry worked out by hand. The tests place a collider on an
 * object, collect its triangles, then compare them with exact areas, distances or corner points
 * and with the box from GetBounds. Boxes and round shapes must also wind their triangles so that
 * cross(b - a, c - a) points outwards, since a reversed triangle covers the same area and would
 * pass the other checks. Spheres and capsules share one parameterised test by being treated as a
 * segment with a radius around it.
 */
#include "PhysicsSceneTest.h"

#include "engine/physics/MeshCollider.h"

#include <functional>

namespace engine::test
{
    namespace
    {
        // One round shape: how to build it, and the numbers its surface must satisfy. Radius and
        // HalfStraight repeat what Make sets on the collider, so the two must be changed together.
        struct ShapeCase
        {
            const char* Label;
            std::function<Collider*(GameObject&)> Make;
            /// Distance of a surface point from the shape's axis segment (a sphere's centre).
            float Radius;
            /// Half of the straight part along the local y axis (0 for a sphere), before scale.
            float HalfStraight;
        };

        // GoogleTest finds this by argument type and prints the label for a parameter instead of
        // its raw bytes.
        void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.Label; }

        class RoundShapeTest : public PhysicsSceneTest, public ::testing::WithParamInterface<ShapeCase>
        {
        };

        // Projects p on the line through a and b, then clamps to the ends. The distance from p to
        // the result is therefore measured to the straight side of a capsule or to the centre of a
        // cap, whichever is nearer.
        Vector3 ClosestOnSegment(const Vector3& p, const Vector3& a, const Vector3& b)
        {
            const Vector3 ab = b - a;
            const float len2 = glm::dot(ab, ab);
            // A sphere has a == b, so the squared length is 0 and the division would give NaN; t =
            // 0 then returns the centre.
            const float t = len2 > 0.0f ? math::Clamp01(glm::dot(p - a, ab) / len2) : 0.0f;
            return a + t * ab;
        }
    }

    TEST_F(PhysicsSceneTest, BoxSurfaceIsTwelveOutwardTrianglesCoveringItsArea)
    {
        GameObject* go = Object("Crate", {1.0f, 2.0f, 3.0f});
        // The turn about three axes and the uneven scale make a mix-up in the order of scale,
        // rotation and translation show up.
        go->GetTransform().SetRotation(math::Euler(20.0f, 35.0f, -10.0f));
        go->GetTransform().SetLocalScale({2.0f, 1.0f, 1.0f});
        BoxCollider* box = go->AddComponent<BoxCollider>();
        box->SetSize({1.0f, 2.0f, 3.0f});
        box->SetCenter({0.5f, 0.0f, 0.0f});

        std::vector<Vector3> triangles;
        box->AppendWorldTriangles(triangles);
        ASSERT_EQ(triangles.size(), 36u);
        // The collider's centre goes through the full transform, so its 0.5 offset along local x
        // becomes 1.0 after the scale of 2.
        const Vector3 center = go->GetTransform().TransformPoint({0.5f, 0.0f, 0.0f});
        float area = 0.0f;
        Bounds bounds = box->GetBounds();
        // Corners lie exactly on the bounds, so rounding could put them just outside without this
        // margin.
        bounds.min -= Vector3(1e-4f);
        bounds.max += Vector3(1e-4f);
        for (size_t i = 0; i < triangles.size(); i += 3)
        {
            // The cross product is twice the triangle's area long, and its direction follows the
            // winding; both are used below.
            const Vector3 n = glm::cross(triangles[i + 1] - triangles[i], triangles[i + 2] - triangles[i]);
            area += 0.5f * glm::length(n);
            // The box is convex around its centre, so an outward normal makes a positive dot
            // product with the line from the centre to the triangle's middle.
            EXPECT_GT(glm::dot(n, (triangles[i] + triangles[i + 1] + triangles[i + 2]) / 3.0f - center), 0.0f)
                << "triangle " << i / 3 << " faces inwards";
            for (size_t k = 0; k < 3; ++k)
                EXPECT_TRUE(bounds.Contains(triangles[i + k]));
        }
        // Sides 2 × 2 × 3 after scale.
        EXPECT_NEAR(area, 2.0f * (2.0f * 2.0f + 2.0f * 3.0f + 2.0f * 3.0f), 1e-3f);
    }

    TEST_P(RoundShapeTest, SurfaceLiesOnTheShapeFacesOutwardsAndFitsItsBounds)
    {
        GameObject* go = Object("Shape", {-2.0f, 1.0f, 4.0f});
        // A quarter turn about z lays the local y axis along world x, so bounds that ignored
        // rotation would have their long side on y and fail.
        go->GetTransform().SetRotation(math::Euler(0.0f, 0.0f, 90.0f));
        Collider* collider = GetParam().Make(*go);
        std::vector<Vector3> triangles;
        collider->AppendWorldTriangles(triangles);
        ASSERT_GE(triangles.size(), 3u * 16u) << "too coarse to stand for the shape";
        ASSERT_EQ(triangles.size() % 3, 0u);

        const Transform& t = go->GetTransform();
        // Half of the straight part as a world vector. The capsule gives (-0.5, 0, 0), and a
        // sphere gives zero, so top and bottom coincide.
        const Vector3 axis = t.GetRotation() * Vector3(0.0f, GetParam().HalfStraight, 0.0f);
        const Vector3 top = t.GetPosition() + axis;
        const Vector3 bottom = t.GetPosition() - axis;
        const Bounds bounds = collider->GetBounds();
        const Bounds loose{bounds.min - Vector3(1e-4f), bounds.max + Vector3(1e-4f)};
        for (size_t i = 0; i < triangles.size(); i += 3)
        {
            for (size_t k = 0; k < 3; ++k)
            {
                const Vector3& p = triangles[i + k];
                // Only corners are held to the radius: the flat inside of a triangle cuts below
                // the curved surface.
                EXPECT_NEAR(glm::length(p - ClosestOnSegment(p, bottom, top)), GetParam().Radius, 1e-4f);
                EXPECT_TRUE(loose.Contains(p));
            }
            const Vector3 centroid = (triangles[i] + triangles[i + 1] + triangles[i + 2]) / 3.0f;
            const Vector3 n = glm::cross(triangles[i + 1] - triangles[i], triangles[i + 2] - triangles[i]);
            // The outward direction is taken from the nearest axis point, not from the shape's
            // middle, which suits the sides of a capsule as well as its caps.
            EXPECT_GT(glm::dot(n, centroid - ClosestOnSegment(centroid, bottom, top)), 0.0f);
        }
        // The bounds reach the shape's extremes: the surface points the mesh does not hit exactly.
        const Vector3 size = bounds.Size();
        // For the capsule this is 2 × (0.5 + 0.3) = 1.6, its full height.
        EXPECT_NEAR(size.x, 2.0f * (GetParam().HalfStraight + GetParam().Radius), 1e-4f) << "the axis lies along x";
        EXPECT_NEAR(size.y, 2.0f * GetParam().Radius, 1e-4f);
    }

    // The half straight part is height / 2 - radius, and not less than 0: 1.6 / 2 - 0.3 = 0.5 for
    // the capsule, while 0.2 / 2 - 0.4 is negative, so the short capsule must behave as a sphere
    // of radius 0.4. Labels become test names, so they have to be unique and free of spaces.
    INSTANTIATE_TEST_SUITE_P(PhysicsScene, RoundShapeTest,
        ::testing::Values(
            ShapeCase{"Sphere",
                [](GameObject& go) -> Collider* {
                    auto* s = go.AddComponent<SphereCollider>();
                    s->SetRadius(0.7f);
                    return s;
                },
                0.7f, 0.0f},
            ShapeCase{"Capsule",
                [](GameObject& go) -> Collider* {
                    auto* c = go.AddComponent<CapsuleCollider>();
                    c->SetRadius(0.3f);
                    c->SetHeight(1.6f);
                    return c;
                },
                0.3f, 0.5f},
            ShapeCase{"ShortCapsuleIsASphere",
                [](GameObject& go) -> Collider* {
                    auto* c = go.AddComponent<CapsuleCollider>();
                    c->SetRadius(0.4f);
                    c->SetHeight(0.2f);
                    return c;
                },
                0.4f, 0.0f}),
        [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.Label); });

    TEST_F(PhysicsSceneTest, MeshSurfaceIsItsTrianglesInWorldSpace)
    {
        GameObject* go = Object("Ramp", {0.0f, 1.0f, 0.0f});
        go->GetTransform().SetLocalScale({2.0f, 2.0f, 2.0f});
        MeshCollider* mesh = go->AddComponent<MeshCollider>();
        mesh->SetMesh({{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f}}, {0, 1, 2});
        std::vector<Vector3> triangles;
        mesh->AppendWorldTriangles(triangles);
        ASSERT_EQ(triangles.size(), 3u);
        // Scale comes before translation: (0, 1, 1) × 2 + (0, 1, 0) = (0, 3, 2). The index also
        // shows that the corner order is kept.
        EXPECT_TRUE(Near(triangles[1], {0.0f, 3.0f, 2.0f}, 1e-5f));
        const Bounds bounds = mesh->GetBounds();
        EXPECT_TRUE(Near(bounds.min, {0.0f, 1.0f, 0.0f}, 1e-5f));
        EXPECT_TRUE(Near(bounds.max, {2.0f, 3.0f, 2.0f}, 1e-5f));
    }

    TEST_F(PhysicsSceneTest, BoxFaceOnTopIsWalkableFromAbove)
    {
        // The navigation bake reads a triangle's up side from cross(b - a, c - a).
        BoxCollider* ground = Ground();
        std::vector<Vector3> triangles;
        ground->AppendWorldTriangles(triangles);
        int upward = 0;
        for (size_t i = 0; i < triangles.size(); i += 3)
        {
            const Vector3 n = glm::normalize(glm::cross(triangles[i + 1] - triangles[i], triangles[i + 2] - triangles[i]));
            // The sides have n.y near 0 and the bottom has -1, so only the two triangles of the
            // top face count. With reversed winding the bottom would be counted instead, and its
            // height would fail the check below.
            if (n.y > 0.99f)
            {
                ++upward;
                EXPECT_NEAR(triangles[i].y, 0.0f, 1e-5f);
            }
        }
        EXPECT_EQ(upward, 2);
    }
}
