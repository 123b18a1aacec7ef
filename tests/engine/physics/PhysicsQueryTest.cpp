/*
 * Puts rays, sphere sweeps and overlap spheres through a physics world holding a few bodies at
 * known places, then compares the answers with distances worked out from the box and sphere sizes.
 * Fixtures build the scene through `AddBody`, which hands back collider ids, and the tests compare
 * hits against those ids. Parameterised suites run one test body over a table of layer masks and
 * trigger policies, slab positions, or changes made to the world before a ray is cast. Most scenes
 * are queried without a step, so a change has to show in the very next query.
 */
#include "PhysicsTest.h"

#include <algorithm>
#include <cmath>

namespace engine::test
{
    namespace
    {
        /// Three walls across the +z axis: Ground at z = 4, a trigger at z = 6, Obstacle at z = 8.
        class PhysicsQuerySceneTest : public PhysicsTest
        {
        protected:
            // `Box` takes half extents, so each wall is 4 m wide and high and 1 m thick. Its near
            // face lies half a metre before its centre: z = 3.5, 5.5 and 7.5 for the three walls.
            // The distances expected below come from these faces. The bodies are added in the
            // constructor, so `AddBody` has to work as soon as the base constructor is done.
            PhysicsQuerySceneTest()
            {
                m_near = AddBody({0.0f, 0.0f, 4.0f}, 0.0f, Box({2.0f, 2.0f, 0.5f}), "Ground", false, &m_nearCollider);
                m_trigger = AddBody({0.0f, 0.0f, 6.0f}, 0.0f, Box({2.0f, 2.0f, 0.5f}, true), "Default", false, &m_triggerCollider);
                m_far = AddBody({0.0f, 0.0f, 8.0f}, 0.0f, Box({2.0f, 2.0f, 0.5f}), "Obstacle", false, &m_farCollider);
            }

            BodyId m_near, m_trigger, m_far;
            ColliderId m_nearCollider, m_triggerCollider, m_farCollider;
        };

        // One row of the filter table: the layers to put in the mask, the policy passed with the
        // query, and the world-wide setting that `UseGlobal` falls back on.
        struct FilterCase
        {
            const char* Label;
            std::vector<const char*> Layers;
            QueryTriggerInteraction Triggers;
            bool GlobalHitsTriggers;
            /// Which wall the ray meets first: 0 near, 1 trigger, 2 far, -1 none.
            int Expected;
        };

        // GoogleTest finds this through argument-dependent lookup when it prints a parameter, so
        // it has to stay in the namespace of `FilterCase`.
        void PrintTo(const FilterCase& c, std::ostream* out) { *out << c.Label; }

        class PhysicsQueryFilterTest : public PhysicsQuerySceneTest, public ::testing::WithParamInterface<FilterCase>
        {
        };
    }

    TEST_F(PhysicsQuerySceneTest, RaycastReportsTheClosestHitWithPointNormalDistanceAndIds)
    {
        int marker = 0;
        // The world is given two unrelated addresses, one for the body and one for the collider,
        // so a hit that mixed up the two pointers would fail the comparison below.
        m_world->SetBodyUserData(m_near, &marker);
        m_world->SetColliderUserData(m_nearCollider, &m_nearCollider);

        PhysicsHit hit;
        // The direction has length 2 on purpose. A distance of 3.5 shows that it is measured in
        // metres along the ray; counted in multiples of the direction it would be 1.75.
        ASSERT_TRUE(m_world->Raycast({0.5f, 0.25f, 0.0f}, {0.0f, 0.0f, 2.0f}, 100.0f, hit));
        EXPECT_TRUE(Near(hit.Point, {0.5f, 0.25f, 3.5f}, 1.0e-3f));
        EXPECT_TRUE(Near(hit.Normal, {0.0f, 0.0f, -1.0f}, 1.0e-4f));
        EXPECT_NEAR(hit.Distance, 3.5f, 1.0e-3f);
        EXPECT_EQ(hit.Collider, m_nearCollider);
        EXPECT_EQ(hit.Body, m_near);
        EXPECT_EQ(hit.BodyUserData, &marker);
        EXPECT_EQ(hit.ColliderUserData, &m_nearCollider);
    }

    TEST_F(PhysicsQuerySceneTest, RaycastStopsAtItsDistanceAndMissesWhatIsNotThere)
    {
        PhysicsHit hit;
        // The near face is at z = 3.5, so a reach of 3.4 ends just short of it and 3.6 just passes
        // it.
        EXPECT_FALSE(m_world->Raycast({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 3.4f, hit));
        EXPECT_TRUE(m_world->Raycast({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 3.6f, hit));
        EXPECT_FALSE(m_world->Raycast({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, 100.0f, hit));
        // A zero direction has nowhere to go and must come back as a miss, even with a long reach.
        EXPECT_FALSE(m_world->Raycast({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 100.0f, hit));
        // The walls end at y = 2, so a ray at y = 3 passes above them.
        EXPECT_FALSE(m_world->Raycast({0.0f, 3.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 100.0f, hit));
    }

    // Runs one filter through all three kinds of query. The ray and the sweep must agree on the
    // first wall, while the overlap is checked against a set worked out here from the layers and
    // the policy, independently of `Expected`.
    TEST_P(PhysicsQueryFilterTest, QueriesKeepOnlyTheMaskLayersAndTheTriggerPolicy)
    {
        const FilterCase& c = GetParam();
        // Has to be set before the queries, since `UseGlobal` cases take their answer from it.
        m_world->SetQueriesHitTriggers(c.GlobalHitsTriggers);
        LayerMask mask;
        for (const char* name : c.Layers)
            mask = mask | Mask(name);
        // The order matches the numbering of `Expected`, so that value can be used as an index
        // once -1 is ruled out.
        const ColliderId walls[] = {m_nearCollider, m_triggerCollider, m_farCollider};

        PhysicsHit ray;
        const bool rayHit = m_world->Raycast({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 100.0f, ray, mask, c.Triggers);
        PhysicsHit sweep;
        const bool sweepHit =
            m_world->SphereCast({0.0f, 0.0f, 0.0f}, 0.2f, {0.0f, 0.0f, 1.0f}, 100.0f, sweep, mask, c.Triggers);
        std::vector<OverlapHit> overlaps;
        m_world->OverlapSphere({0.0f, 0.0f, 6.0f}, 3.0f, overlaps, mask, c.Triggers);

        // These are assertions because the comparisons below read the hits, which say nothing
        // useful after a miss.
        ASSERT_EQ(rayHit, c.Expected >= 0);
        ASSERT_EQ(sweepHit, c.Expected >= 0);
        if (c.Expected >= 0)
        {
            EXPECT_EQ(ray.Collider, walls[c.Expected]);
            EXPECT_EQ(sweep.Collider, walls[c.Expected]);
        }
        // The overlap sphere reaches all three walls; it keeps those the filter lets through.
        std::vector<ColliderId> expected;
        for (int i = 0; i < 3; ++i)
        {
            // Repeats the layers given to the walls in the fixture's constructor; the two must be
            // changed together.
            const char* layer = i == 0 ? "Ground" : (i == 1 ? "Default" : "Obstacle");
            // The names are turned into strings for the comparison, since comparing two `const
            // char*` values would compare addresses and not text.
            const bool layerKept = std::find_if(c.Layers.begin(), c.Layers.end(), [&](const char* name) {
                return std::string(name) == layer;
            }) != c.Layers.end();
            // Solid walls pass whatever the policy. The trigger passes on `Collide`, or on
            // `UseGlobal` while the global setting is on. With `UseGlobal` and the setting off,
            // index 1 is dropped even if "Default" is in the mask.
            const bool triggerKept = i != 1 || c.Triggers == QueryTriggerInteraction::Collide
                || (c.Triggers == QueryTriggerInteraction::UseGlobal && c.GlobalHitsTriggers);
            if (layerKept && triggerKept)
                expected.push_back(walls[i]);
        }
        // Only the expected ids are sorted. `found` stays in the order the query gave, so the
        // comparison also demands that overlaps arrive in ascending id order.
        std::sort(expected.begin(), expected.end());
        std::vector<ColliderId> found;
        for (const OverlapHit& o : overlaps)
            found.push_back(o.Collider);
        EXPECT_EQ(found, expected);
    }

    // The rows change one thing at a time. With Ground out of the mask the trigger at index 1
    // comes first; `Ignore`, or `UseGlobal` with the setting off, moves the answer on to Obstacle
    // at index 2; `Collide` brings index 1 back although the setting is off. The last row names
    // layers no wall is on, so nothing may be hit. The labels become test names, so they must be
    // unique and made of letters, digits or underscores.
    INSTANTIATE_TEST_SUITE_P(PhysicsQuery, PhysicsQueryFilterTest,
        ::testing::Values(
            FilterCase{"everything", {"Ground", "Default", "Obstacle"}, QueryTriggerInteraction::UseGlobal, true, 0},
            FilterCase{"skipGround", {"Default", "Obstacle"}, QueryTriggerInteraction::UseGlobal, true, 1},
            FilterCase{"skipGroundIgnoreTriggers", {"Default", "Obstacle"}, QueryTriggerInteraction::Ignore, true, 2},
            FilterCase{"skipGroundGlobalOff", {"Default", "Obstacle"}, QueryTriggerInteraction::UseGlobal, false, 2},
            FilterCase{"skipGroundCollideOverridesGlobal", {"Default", "Obstacle"}, QueryTriggerInteraction::Collide,
                false, 1},
            FilterCase{"obstacleOnly", {"Obstacle"}, QueryTriggerInteraction::Collide, true, 2},
            FilterCase{"otherLayers", {"Ragdoll", "Player"}, QueryTriggerInteraction::Collide, true, -1}),
        [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.Label); });

    TEST_F(PhysicsQuerySceneTest, RaycastAllReportsEachColliderOnceNearestFirst)
    {
        std::vector<PhysicsHit> hits;
        // The count is asserted first because the next lines index three hits. The trigger counts
        // as well, as no policy is passed and the world's setting is left alone.
        ASSERT_EQ(m_world->RaycastAll({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 100.0f, hits), 3);
        EXPECT_EQ(hits[0].Collider, m_nearCollider);
        EXPECT_EQ(hits[1].Collider, m_triggerCollider);
        EXPECT_EQ(hits[2].Collider, m_farCollider);
        EXPECT_NEAR(hits[0].Distance, 3.5f, 1.0e-3f);
        EXPECT_NEAR(hits[1].Distance, 5.5f, 1.0e-3f);
        EXPECT_NEAR(hits[2].Distance, 7.5f, 1.0e-3f);

        // A reach of 6 covers the faces at 3.5 and 5.5 but not 7.5, and `Ignore` then removes the
        // trigger at 5.5, leaving one hit.
        EXPECT_EQ(m_world->RaycastAll({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 6.0f, hits, LayerMask::Everything(),
                      QueryTriggerInteraction::Ignore),
            1);
    }

    TEST_F(PhysicsTest, RaycastAllKeepsTheNearestTriangleOfAMesh)
    {
        // A closed tetrahedron: a ray through it crosses two of its faces.
        const glm::vec3 vertices[] = {{-1, -1, -1}, {1, -1, -1}, {0, -1, 1}, {0, 1, 0}};
        // Four triangles over four shared vertices close the surface.
        const std::uint32_t indices[] = {0, 1, 2, 0, 3, 1, 1, 3, 2, 2, 3, 0};
        ColliderDesc mesh;
        mesh.Type = ShapeType::Mesh;
        mesh.Vertices = vertices;
        mesh.Indices = indices;
        ColliderId collider;
        AddBody({0.0f, 0.0f, 5.0f}, 0.0f, mesh, "Ground", false, &collider);

        std::vector<PhysicsHit> hits;
        // At y = -0.5 the solid reaches from 0.75 m before its centre to 0.75 m behind it, so the
        // ray enters at z = 4.25 and leaves at 5.75. One hit may remain for the collider, and a
        // distance below 5 proves it is the entry.
        ASSERT_EQ(m_world->RaycastAll({0.0f, -0.5f, 0.0f}, {0.0f, 0.0f, 1.0f}, 20.0f, hits), 1);
        EXPECT_EQ(hits[0].Collider, collider);
        EXPECT_LT(hits[0].Distance, 5.0f);
    }

    // Two colliders share one body, a box at x = -1 and a sphere at x = 1. Each query is aimed at
    // one of them, so the hit must name that child's collider while still naming the common body.
    TEST_F(PhysicsTest, CompoundBodyReportsTheChildColliderThatWasHit)
    {
        BodyDesc desc;
        desc.Pose.Position = {0.0f, 0.0f, 5.0f};
        desc.Kinematic = true;
        const BodyId body = m_world->CreateBody(desc);
        ColliderDesc left = Box(glm::vec3(0.4f));
        left.LocalPose.Position = {-1.0f, 0.0f, 0.0f};
        ColliderDesc right = Sphere(0.4f);
        right.LocalPose.Position = {1.0f, 0.0f, 0.0f};
        const ColliderId leftId = m_world->AddCollider(body, left);
        const ColliderId rightId = m_world->AddCollider(body, right);

        PhysicsHit hit;
        ASSERT_TRUE(m_world->Raycast({1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 10.0f, hit));
        EXPECT_EQ(hit.Collider, rightId);
        EXPECT_EQ(hit.Body, body);
        // The sphere's front lies at 5 - 0.4 = 4.6.
        EXPECT_NEAR(hit.Distance, 4.6f, 1.0e-3f);
        ASSERT_TRUE(m_world->SphereCast({-1.0f, 0.0f, 0.0f}, 0.1f, {0.0f, 0.0f, 1.0f}, 10.0f, hit));
        EXPECT_EQ(hit.Collider, leftId);
        std::vector<OverlapHit> overlaps;
        // The query sphere spans x = 0.5 to 1.5, while the box ends at x = -0.6, so sharing a body
        // must not bring the box into the result.
        ASSERT_EQ(m_world->OverlapSphere({1.0f, 0.0f, 5.0f}, 0.5f, overlaps), 1);
        EXPECT_EQ(overlaps[0].Collider, rightId);

        // Without the sphere the body keeps only the box.
        m_world->SetColliderEnabled(rightId, false);
        // The same ray that hit the sphere above must now miss, with no step in between.
        EXPECT_FALSE(m_world->Raycast({1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 10.0f, hit));
        ASSERT_TRUE(m_world->Raycast({-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 10.0f, hit));
        EXPECT_EQ(hit.Collider, leftId);
    }

    TEST_F(PhysicsTest, SphereCastReportsTheFirstContactOfTheSweptSphere)
    {
        ColliderId wall;
        AddBody({0.0f, 0.0f, 5.0f}, 0.0f, Box({2.0f, 2.0f, 0.5f}), "Ground", false, &wall);
        PhysicsHit hit;
        // The sphere touches the face at z = 4.5 when its centre is one radius short of it.
        ASSERT_TRUE(m_world->SphereCast({0.0f, 1.0f, 0.0f}, 0.25f, {0.0f, 0.0f, 1.0f}, 10.0f, hit));
        // The distance is the travel of the sphere's centre, 4.5 - 0.25 = 4.25, whereas the point
        // lies on the wall's face.
        EXPECT_NEAR(hit.Distance, 4.25f, 2.0e-3f);
        EXPECT_TRUE(Near(hit.Point, {0.0f, 1.0f, 4.5f}, 2.0e-3f));
        EXPECT_TRUE(Near(hit.Normal, {0.0f, 0.0f, -1.0f}, 1.0e-3f));
        EXPECT_EQ(hit.Collider, wall);
        // A ray along the same line would pass over the wall; the sphere's radius still grazes it.
        EXPECT_FALSE(m_world->Raycast({0.0f, 2.2f, 0.0f}, {0.0f, 0.0f, 1.0f}, 10.0f, hit));
        // The wall's top is at y = 2 and the sphere's lowest point at 2.2 - 0.25 = 1.95, so the
        // two overlap by 5 cm.
        EXPECT_TRUE(m_world->SphereCast({0.0f, 2.2f, 0.0f}, 0.25f, {0.0f, 0.0f, 1.0f}, 10.0f, hit));
        // The reach limits the centre's travel. Contact needs 4.25, so 4.2 is too short even
        // though the sphere's front would get as far as 4.45.
        EXPECT_FALSE(m_world->SphereCast({0.0f, 0.0f, 0.0f}, 0.25f, {0.0f, 0.0f, 1.0f}, 4.2f, hit));
    }

    TEST_F(PhysicsTest, RayStartingInsideMissesWhileSweepStartingInsideTouchesAtOnce)
    {
        ColliderId wall;
        AddBody({0.0f, 0.0f, 5.0f}, 0.0f, Box({2.0f, 2.0f, 0.5f}), "Ground", false, &wall);
        PhysicsHit hit;
        // The wall fills z = 4.5 to 5.5. The ray starts in its middle, and neither the start nor
        // the way out through the back face may count as a hit.
        EXPECT_FALSE(m_world->Raycast({0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 1.0f}, 10.0f, hit));
        // The centre is still outside at 4.4, but the radius already reaches 4.6, 10 cm into the
        // wall. Such a sweep must report a hit with no travel, so callers have to expect a
        // distance of zero.
        ASSERT_TRUE(m_world->SphereCast({0.0f, 0.0f, 4.4f}, 0.2f, {0.0f, 0.0f, 1.0f}, 1.0f, hit));
        EXPECT_EQ(hit.Collider, wall);
        EXPECT_FLOAT_EQ(hit.Distance, 0.0f);
    }

    namespace
    {
        // The parameter is the z of the slab's centre; the values used lie within the 2 m of one
        // step.
        class PhysicsFastSweepTest : public PhysicsTest, public ::testing::WithParamInterface<float>
        {
        };
    }

    TEST_P(PhysicsFastSweepTest, SweepFindsAThinBodyBetweenTwoStepPositionsAtHighSpeed)
    {
        // At 100 m/s a step covers 2 m; a 5 cm slab lies somewhere between the two positions, and
        // 0.08 m off the line so that only the 0.1 m sphere, not its centre, can touch it.
        const float speed = 100.0f;
        const float radius = 0.1f;
        const glm::vec3 start{0.0f, 1.0f, 0.0f};
        const glm::vec3 end = start + glm::vec3(0.0f, 0.0f, speed * PhysicsWorld::c_FixedStep);
        ColliderId slab;
        // The centre height is the sweep line plus the 0.08 m gap plus the slab's half height,
        // which puts its lower edge at y = 1.08. The sphere's top is at 1.1. With the slab at z =
        // 0.2 its front is at 0.175, and contact comes about 0.06 m earlier, at a travel near
        // 0.115.
        AddBody({0.0f, 1.0f + 0.08f + 0.5f, GetParam()}, 0.0f, Box({1.0f, 0.5f, 0.025f}), "Ragdoll", false, &slab);

        PhysicsHit hit;
        const glm::vec3 travel = end - start;
        // The travel vector serves as the direction as it is, and its length is passed separately
        // as the reach, so the sweep ends exactly at the second position.
        ASSERT_TRUE(m_world->SphereCast(start, radius, travel, glm::length(travel), hit, Mask("Ragdoll")));
        EXPECT_EQ(hit.Collider, slab);
        EXPECT_LE(hit.Distance, glm::length(travel));
        // The centre line runs below the slab's edge, so the hit above can only come from the
        // sphere's radius.
        EXPECT_FALSE(m_world->Raycast(start, travel, glm::length(travel), hit, Mask("Ragdoll")));
    }

    INSTANTIATE_TEST_SUITE_P(PhysicsQuery, PhysicsFastSweepTest, ::testing::Values(0.2f, 0.9f, 1.5f, 1.95f));

    TEST_F(PhysicsTest, ProjectileSweepingEachStepFindsAThinBodyItFliesThrough)
    {
        // A projectile body at 100 m/s that sweeps the stretch covered since the previous step.
        m_world->SetGravity(glm::vec3(0.0f));
        ColliderId slab;
        // The slab fills z = 7.275 to 7.325, while the projectile stands near 2, 4, 6 and 8 after
        // its first four steps. It is never inside the slab at the end of a step, so the sweep
        // from 6 to 8 has to find it.
        AddBody({0.0f, 1.0f, 7.3f}, 0.0f, Box({1.0f, 1.0f, 0.025f}), "Ragdoll", false, &slab);
        BodyDesc desc;
        desc.Pose.Position = {0.0f, 1.0f, 0.0f};
        desc.Layer = Layer("Projectile");
        const BodyId projectile = m_world->CreateBody(desc);
        ColliderDesc shape = Sphere(0.1f);
        // As a trigger the sphere is not stopped by the slab, so its speed and path stay as set.
        shape.IsTrigger = true;
        m_world->AddCollider(projectile, shape);
        m_world->SetLinearVelocity(projectile, {0.0f, 0.0f, 100.0f});

        glm::vec3 last = m_world->GetPose(projectile).Position;
        bool struck = false;
        for (int step = 0; step < 10 && !struck; ++step)
        {
            Steps(1);
            const glm::vec3 now = m_world->GetPose(projectile).Position;
            PhysicsHit hit;
            // The sweep covers just the stretch of this step. The mask leaves out the projectile's
            // own layer, so the sweep cannot report the body it starts in.
            struck = m_world->SphereCast(last, 0.1f, now - last, glm::length(now - last), hit, Mask("Ragdoll"));
            if (struck)
            {
                EXPECT_EQ(hit.Collider, slab);
            }
            // Starting the next sweep where this one ended leaves no gap between the stretches.
            last = now;
        }
        EXPECT_TRUE(struck);
    }

    TEST_F(PhysicsTest, OverlapSphereGathersEachColliderOnce)
    {
        // A mesh ground of many triangles, a box resting on it, a compound of two boxes, and a
        // ball out of reach.
        std::vector<glm::vec3> vertices;
        std::vector<std::uint32_t> indices;
        for (int z = 0; z <= 8; ++z)
            for (int x = 0; x <= 8; ++x)
                vertices.push_back({static_cast<float>(x) - 4.0f, 0.0f, static_cast<float>(z) - 4.0f});
        for (std::uint32_t z = 0; z < 8; ++z)
            for (std::uint32_t x = 0; x < 8; ++x)
            {
                // Rows hold 9 vertices for 8 cells, so the vertex one row on is 9 further. The
                // cell at x = 2, z = 1 has i = 11 and gives the triangles 11, 20, 12 and 12, 20,
                // 21, both wound to face up.
                const std::uint32_t i = z * 9 + x;
                indices.insert(indices.end(), {i, i + 9, i + 1, i + 1, i + 9, i + 10});
            }
        ColliderDesc mesh;
        mesh.Type = ShapeType::Mesh;
        mesh.Vertices = vertices;
        mesh.Indices = indices;
        ColliderId ground;
        AddBody({0.0f, 0.0f, 0.0f}, 0.0f, mesh, "Ground", false, &ground);
        ColliderId crate;
        const BodyId crateBody = AddBody({0.0f, 0.5f, 0.0f}, 1.0f, Box(glm::vec3(0.5f)), "Obstacle", false, &crate);

        BodyDesc pairDesc;
        pairDesc.Pose.Position = {1.5f, 0.3f, 0.0f};
        const BodyId pair = m_world->CreateBody(pairDesc);
        ColliderDesc a = Box(glm::vec3(0.2f));
        a.LocalPose.Position = {0.0f, 0.0f, -0.3f};
        ColliderDesc b = Box(glm::vec3(0.2f));
        b.LocalPose.Position = {0.0f, 0.0f, 0.3f};
        const ColliderId pairA = m_world->AddCollider(pair, a);
        const ColliderId pairB = m_world->AddCollider(pair, b);
        // The ball's nearest point is more than 3 m from the query centre used below, against a
        // radius of 1.5.
        AddBody({0.0f, 0.5f, 3.5f}, 1.0f, Sphere(0.3f));

        std::vector<OverlapHit> hits;
        // Several ground triangles lie within the sphere, yet the mesh adds one entry. The two
        // boxes of the pair add one each, since the count goes by collider and not by body.
        ASSERT_EQ(m_world->OverlapSphere({0.5f, 0.3f, 0.0f}, 1.5f, hits), 4);
        std::vector<ColliderId> expected{ground, crate, pairA, pairB};
        // Comparing index by index relies on the result being in ascending id order.
        std::sort(expected.begin(), expected.end());
        for (std::size_t i = 0; i < hits.size(); ++i)
            EXPECT_EQ(hits[i].Collider, expected[i]);
        const auto crateHit =
            std::find_if(hits.begin(), hits.end(), [&](const OverlapHit& h) { return h.Collider == crate; });
        ASSERT_NE(crateHit, hits.end());
        EXPECT_EQ(crateHit->Body, crateBody);

        // The pair was created without naming a layer and is on neither of these two, so the
        // ground and the crate remain.
        EXPECT_EQ(m_world->OverlapSphere({0.5f, 0.3f, 0.0f}, 1.5f, hits, Mask("Ground") | Mask("Obstacle")), 2);
        EXPECT_EQ(m_world->OverlapSphere({0.0f, 5.0f, 0.0f}, 1.0f, hits), 0);
    }

    namespace
    {
        /// The ground (top at y = 0) and a box of 1 m, before `Change`.
        struct GroundRayCase
        {
            const char* Label;
            const char* BoxLayer;
            BodyType BoxType;
            bool BoxTrigger;
            glm::vec3 BoxAt;
            // A plain function pointer, so the lambdas in the table cannot capture anything. All
            // they may need, the layer lookup included, comes in as arguments.
            void (*Change)(PhysicsWorld& world, BodyId ground, ColliderId groundCollider, BodyId box, ColliderId boxCollider,
                const PhysicsLayers& layers);
            /// Height where a ray down on "Ground" first meets something; NAN when it meets nothing.
            float ExpectedY;
            // Whether the hit must name the box or the ground; not read when `ExpectedY` is NAN.
            bool ExpectBox;
        };

        // This suite has no name generator, so its tests are numbered; the label printed here
        // tells which row a failure belongs to.
        void PrintTo(const GroundRayCase& c, std::ostream* out) { *out << c.Label; }

        class PhysicsGroundRayTest : public PhysicsTest, public ::testing::WithParamInterface<GroundRayCase>
        {
        };

        void NoChange(PhysicsWorld&, BodyId, ColliderId, BodyId, ColliderId, const PhysicsLayers&) {}

        // Above the ground under the ray (top at 2.5), and far off to the side.
        constexpr glm::vec3 c_Above{0.0f, 2.0f, 0.0f};
        // Far enough out that the box meets the ray only after `Change` has moved it.
        constexpr glm::vec3 c_Aside{100.0f, 2.0f, 0.0f};
    }

    // A ray whose layers hold only static things searches them alone; whatever joins, leaves or
    // moves on those layers must still be met exactly as before.
    TEST_P(PhysicsGroundRayTest, RayDownOnTheGroundLayerMeetsWhatIsThereNow)
    {
        const GroundRayCase& c = GetParam();
        ColliderId groundCollider;
        const BodyId ground = AddGround(&groundCollider);
        ColliderId boxCollider;
        // Mass and the kinematic flag together choose the body type: a mass of 1 for dynamic, none
        // plus the flag for kinematic, none without it for static.
        const BodyId box = AddBody(c.BoxAt, c.BoxType == BodyType::Dynamic ? 1.0f : 0.0f,
            Box(glm::vec3(0.5f), c.BoxTrigger), c.BoxLayer, c.BoxType == BodyType::Kinematic, &boxCollider);
        // No step runs between the change and the rays, so the queries must see it by themselves.
        c.Change(*m_world, ground, groundCollider, box, boxCollider, m_layers);

        // Both queries get the same ray and filter and must agree on what comes first.
        for (const bool all : {false, true})
        {
            SCOPED_TRACE(all ? "RaycastAll" : "Raycast");
            PhysicsHit hit;
            bool found = false;
            if (all)
            {
                std::vector<PhysicsHit> hits;
                found = m_world->RaycastAll({0.3f, 5.0f, 0.2f}, {0.0f, -1.0f, 0.0f}, 20.0f, hits, Mask("Ground"),
                            QueryTriggerInteraction::Collide) > 0;
                if (found)
                    hit = hits.front();
            }
            else
                found = m_world->Raycast({0.3f, 5.0f, 0.2f}, {0.0f, -1.0f, 0.0f}, 20.0f, hit, Mask("Ground"),
                    QueryTriggerInteraction::Collide);
            // NAN compares unequal even to itself, so it has to be recognised with `isnan` before
            // any comparison of heights.
            if (std::isnan(c.ExpectedY))
            {
                EXPECT_FALSE(found) << "met something at y = " << hit.Point.y;
                continue;
            }
            ASSERT_TRUE(found);
            EXPECT_NEAR(hit.Point.y, c.ExpectedY, 1.0e-3f);
            EXPECT_EQ(hit.Collider, c.ExpectBox ? boxCollider : groundCollider);
        }
    }

    // The box is 1 m high with its centre at y = 2, so meeting it gives 2.5 and passing it over
    // gives the ground at 0. The rows cover dynamic, kinematic and static boxes, solid and
    // trigger, and then changes of layer, type, state and place.
    INSTANTIATE_TEST_SUITE_P(PhysicsQuery, PhysicsGroundRayTest,
        ::testing::Values(
            GroundRayCase{"PartOnAnotherLayerIsPassedOver", "Ragdoll", BodyType::Dynamic, false, c_Above, NoChange, 0.0f, false},
            GroundRayCase{"BodyOnTheLayerIsMet", "Ground", BodyType::Dynamic, false, c_Above, NoChange, 2.5f, true},
            GroundRayCase{"KinematicBodyOnTheLayerIsMet", "Ground", BodyType::Kinematic, false, c_Above, NoChange, 2.5f, true},
            GroundRayCase{"TriggerOfAKinematicBodyIsMet", "Ground", BodyType::Kinematic, true, c_Above, NoChange, 2.5f, true},
            GroundRayCase{"BodyThatLeftTheLayerIsPassedOver", "Ground", BodyType::Dynamic, false, c_Above,
                [](PhysicsWorld& w, BodyId, ColliderId, BodyId box, ColliderId, const PhysicsLayers& layers) {
                    // The box stays where it is, so just the layer decides that the ray goes
                    // through to the ground.
                    w.SetLayer(box, layers.NameToLayer("Ragdoll"));
                },
                0.0f, false},
            GroundRayCase{"BodyThatJoinedTheLayerIsMet", "Ragdoll", BodyType::Dynamic, false, c_Above,
                [](PhysicsWorld& w, BodyId, ColliderId, BodyId box, ColliderId, const PhysicsLayers& layers) {
                    // The reverse: the box was added outside the mask and must be picked up after
                    // its layer changes.
                    w.SetLayer(box, layers.NameToLayer("Ground"));
                },
                2.5f, true},
            GroundRayCase{"TriggerThatLeftTheLayerIsPassedOver", "Ground", BodyType::Kinematic, true, c_Above,
                [](PhysicsWorld& w, BodyId, ColliderId, BodyId box, ColliderId, const PhysicsLayers& layers) {
                    w.SetLayer(box, layers.NameToLayer("Ragdoll"));
                },
                0.0f, false},
            GroundRayCase{"KinematicBodyMadeDynamicIsStillMet", "Ground", BodyType::Kinematic, false, c_Above,
                [](PhysicsWorld& w, BodyId, ColliderId, BodyId box, ColliderId, const PhysicsLayers&) {
                    // Without a step the freed box has not begun to fall, so its top is still at
                    // 2.5.
                    w.SetKinematic(box, false);
                },
                2.5f, true},
            GroundRayCase{"DisabledBodyIsPassedOver", "Ground", BodyType::Dynamic, false, c_Above,
                [](PhysicsWorld& w, BodyId, ColliderId, BodyId box, ColliderId, const PhysicsLayers&) {
                    w.SetBodyEnabled(box, false);
                },
                0.0f, false},
            GroundRayCase{"BodyWithoutItsColliderIsPassedOver", "Ground", BodyType::Dynamic, false, c_Above,
                [](PhysicsWorld& w, BodyId, ColliderId, BodyId, ColliderId boxCollider, const PhysicsLayers&) {
                    // The body lives on without a shape, so there is nothing left for the ray to
                    // meet.
                    w.RemoveCollider(boxCollider);
                },
                0.0f, false},
            GroundRayCase{"DestroyedBodyIsPassedOver", "Ground", BodyType::Dynamic, false, c_Above,
                [](PhysicsWorld& w, BodyId, ColliderId, BodyId box, ColliderId, const PhysicsLayers&) {
                    // The box's ids are stale after this; the row expects the ground, so
                    // `boxCollider` is not compared.
                    w.DestroyBody(box);
                },
                0.0f, false},
            GroundRayCase{"StaticBoxOnTheLayerIsMet", "Ground", BodyType::Static, false, c_Above, NoChange, 2.5f, true},
            GroundRayCase{"StaticBoxMovedUnderTheRayIsMet", "Ground", BodyType::Static, false, c_Aside,
                [](PhysicsWorld& w, BodyId, ColliderId, BodyId box, ColliderId, const PhysicsLayers&) {
                    // `glm::quat` takes w first, so this is the identity rotation and the box's
                    // top ends at 2.5.
                    w.SetPose(box, PhysicsPose{c_Above, glm::quat(1.0f, 0.0f, 0.0f, 0.0f)});
                },
                2.5f, true},
            GroundRayCase{"StaticTriggerIsMet", "Ground", BodyType::Static, true, c_Above, NoChange, 2.5f, true},
            GroundRayCase{"MovedGroundIsMetWhereItIsNow", "Ragdoll", BodyType::Dynamic, false, c_Above,
                [](PhysicsWorld& w, BodyId ground, ColliderId, BodyId, ColliderId, const PhysicsLayers&) {
                    // The ground's top is 0.5 above its centre, so a centre at -3.5 puts the
                    // surface at -3.
                    w.SetPose(ground, PhysicsPose{{0.0f, -3.5f, 0.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f)});
                },
                -3.0f, false},
            GroundRayCase{"GroundMovedAwayIsMissed", "Ragdoll", BodyType::Dynamic, false, c_Above,
                [](PhysicsWorld& w, BodyId ground, ColliderId, BodyId, ColliderId, const PhysicsLayers&) {
                    w.SetPose(ground, PhysicsPose{{200.0f, -0.5f, 0.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f)});
                },
                NAN, false},
            GroundRayCase{"DisabledGroundColliderIsMissed", "Ragdoll", BodyType::Dynamic, false, c_Above,
                [](PhysicsWorld& w, BodyId, ColliderId groundCollider, BodyId, ColliderId, const PhysicsLayers&) {
                    // The ground's body remains, but with its collider off the ray must find
                    // nothing.
                    w.SetColliderEnabled(groundCollider, false);
                },
                NAN, false},
            GroundRayCase{"DestroyedGroundIsMissed", "Ragdoll", BodyType::Dynamic, false, c_Above,
                [](PhysicsWorld& w, BodyId ground, ColliderId, BodyId, ColliderId, const PhysicsLayers&) {
                    w.DestroyBody(ground);
                },
                NAN, false}));
}
