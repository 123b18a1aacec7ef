/*
 * Checks the scene-level `Physics` queries against game objects and their collider components:
 * what a hit names, how layers and triggers filter it, and when edits made through the objects
 * become visible. Colliders without a `Rigidbody` must follow a new layer, pose, scale or active
 * state by the next query, whereas a body's new layer is looked for after a step. For that reason
 * `Step` and `Frames` calls stand only where a test needs time to pass, and adding more would hide
 * what is being checked.
 */
#include "PhysicsSceneTest.h"

#include "engine/physics/MeshCollider.h"

namespace engine::test
{
    namespace
    {
        const Vector3 c_Down{0.0f, -1.0f, 0.0f};
    }

    TEST_F(PhysicsSceneTest, HitsNameTheColliderTheRigidbodyAndTheBodysObject)
    {
        BoxCollider* ground = Ground();
        GameObject* root = Object("Enemy", {0.0f, 2.0f, 0.0f});
        // The layer is set on the root alone. The masked sphere cast further down still finds the
        // head, so a child collider is filtered by the layer of its body's object.
        root->SetLayer(Layer("Ragdoll"));
        Rigidbody* body = root->AddComponent<Rigidbody>();
        body->SetKinematic(true);
        GameObject* head = Object("Head", {0.0f, 2.0f, 0.0f}, &root->GetTransform());
        SphereCollider* headCollider = head->AddComponent<SphereCollider>();
        headCollider->SetRadius(0.25f);

        RaycastHit hit;
        // The head's top is at 2 + 0.25 = 2.25, which is 2.75 below the start. This also shows
        // that `Object` takes a world position even with a parent.
        ASSERT_TRUE(Physics::Raycast({0.0f, 5.0f, 0.0f}, c_Down, 10.0f, hit));
        EXPECT_EQ(hit.collider, headCollider);
        EXPECT_EQ(hit.rigidbody, body);
        EXPECT_EQ(hit.gameObject, root) << "the body's object, not the child's";
        EXPECT_TRUE(Near(hit.point, {0.0f, 2.25f, 0.0f}, 1e-3f));
        EXPECT_TRUE(Near(hit.normal, {0.0f, 1.0f, 0.0f}, 1e-3f));
        EXPECT_NEAR(hit.distance, 2.75f, 1e-3f);

        ASSERT_TRUE(Physics::Raycast({3.0f, 5.0f, 0.0f}, c_Down, 10.0f, hit));
        EXPECT_EQ(hit.collider, ground);
        // A collider with no `Rigidbody` above it leaves this null, and the hit names the
        // collider's own object instead.
        EXPECT_EQ(hit.rigidbody, nullptr);
        EXPECT_EQ(hit.gameObject, &ground->GetGameObject());

        // The centres are 0.4 apart sideways and the radii add up to 0.45, so the sweep just
        // grazes the head, which a ray at x = 0.4 would miss.
        ASSERT_TRUE(Physics::SphereCast({0.4f, 5.0f, 0.0f}, 0.2f, c_Down, hit, 10.0f, LayerMask::GetMask("Ragdoll")));
        EXPECT_EQ(hit.collider, headCollider);
        EXPECT_EQ(hit.gameObject, root);

        const std::vector<Collider*> around = Physics::OverlapSphere({0.0f, 1.9f, 0.0f}, 0.2f);
        ASSERT_EQ(around.size(), 1u);
        EXPECT_EQ(around[0], headCollider);
    }

    TEST_F(PhysicsSceneTest, LayerMasksKeepOnlyTheirLayers)
    {
        Ground();
        Rigidbody* crate = Box("Crate", {0.0f, 0.5f, 0.0f});
        crate->GetGameObject().SetLayer(Layer("Obstacle"));
        crate->SetKinematic(true);

        RaycastHit hit;
        // The crate stands in the way, but its layer is not in the mask, so the ray goes on to the
        // ground beneath it.
        ASSERT_TRUE(Physics::Raycast({0.0f, 5.0f, 0.0f}, c_Down, 10.0f, hit, LayerMask::GetMask("Ground")));
        EXPECT_EQ(hit.gameObject->GetName(), "Ground");
        ASSERT_TRUE(Physics::Raycast({0.0f, 5.0f, 0.0f}, c_Down, 10.0f, hit, LayerMask::GetMask("Ground", "Obstacle")));
        EXPECT_EQ(hit.gameObject, &crate->GetGameObject());
        EXPECT_FALSE(Physics::Raycast({0.0f, 5.0f, 0.0f}, c_Down, 10.0f, LayerMask::GetMask("Ragdoll")));
        EXPECT_FALSE(Physics::Raycast({0.0f, 5.0f, 0.0f}, c_Down, 3.0f)) << "the crate's top is 4 m below";
    }

    TEST_F(PhysicsSceneTest, LayersChangedInTheWorldReachQueriesStaticOnesAtOnceBodiesAfterTheStep)
    {
        BoxCollider* ground = Ground();
        Rigidbody* crate = Box("Crate", {0.0f, 0.5f, 0.0f});
        crate->GetGameObject().SetLayer(Layer("Obstacle"));
        crate->SetKinematic(true);
        Step(3);
        const Vector3 above(0.0f, 5.0f, 0.0f);
        // Makes sure the crate really is on its first layer before anything changes.
        ASSERT_TRUE(Physics::Raycast(above, c_Down, 10.0f, LayerMask::GetMask("Obstacle")));

        // A static collider follows its object's layer before the next query.
        ground->GetGameObject().SetLayer(Layer("Player"));
        RaycastHit hit;
        // The mask holds the old and the new layer but not the crate's, so the ground is met
        // either way and the next lines tell which layer it has.
        ASSERT_TRUE(Physics::Raycast(above, c_Down, 10.0f, hit, LayerMask::GetMask("Ground", "Player")));
        EXPECT_EQ(hit.gameObject, &ground->GetGameObject());
        EXPECT_EQ(hit.gameObject->GetLayer(), Layer("Player"));
        EXPECT_FALSE(Physics::Raycast(above, c_Down, 10.0f, LayerMask::GetMask("Ground")));

        // A body's follows with the step, also when a query in between looked at the layers first.
        crate->GetGameObject().SetLayer(Layer("Projectile"));
        EXPECT_TRUE(Physics::Raycast(above, c_Down, 10.0f, LayerMask::GetMask("Player")));
        // The query above ran while the crate's change was still pending. It must not use that
        // change up, or this step would leave the body on "Obstacle".
        Step();
        EXPECT_FALSE(Physics::Raycast(above, c_Down, 10.0f, LayerMask::GetMask("Obstacle")));
        ASSERT_TRUE(Physics::Raycast(above, c_Down, 10.0f, hit, LayerMask::GetMask("Projectile")));
        EXPECT_EQ(hit.gameObject, &crate->GetGameObject());
        // Steps with nothing changed leave both where they are.
        Step(3);
        EXPECT_TRUE(Physics::Raycast(above, c_Down, 10.0f, LayerMask::GetMask("Projectile")));
        // At x = 5 the ray passes beside the crate and meets the ground, still on "Player".
        EXPECT_TRUE(Physics::Raycast({5.0f, 5.0f, 0.0f}, c_Down, 10.0f, LayerMask::GetMask("Player")));
    }

    TEST_F(PhysicsSceneTest, DeactivatedColliderLeavesQueriesAndReactivatedOneComesBack)
    {
        Ground();
        GameObject* wall = Object("Wall", {0.0f, 1.0f, 5.0f});
        BoxCollider* box = wall->AddComponent<BoxCollider>();
        const Vector3 eye{0.0f, 1.0f, 0.0f};
        const Vector3 forward{0.0f, 0.0f, 1.0f};
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(eye, forward, 10.0f, hit));
        EXPECT_EQ(hit.collider, box);

        wall->SetActive(false);
        // No frame has passed since the deactivation, so the query itself must already leave the
        // wall out.
        EXPECT_FALSE(Physics::Raycast(eye, forward, 10.0f));
        EXPECT_TRUE(Physics::OverlapSphere({0.0f, 1.0f, 5.0f}, 0.5f).empty());
        // Running frames must not bring back a collider whose object is still inactive.
        Frames(3);
        EXPECT_FALSE(Physics::Raycast(eye, forward, 10.0f));

        wall->SetActive(true);
        ASSERT_TRUE(Physics::Raycast(eye, forward, 10.0f, hit));
        EXPECT_EQ(hit.collider, box);

        // Disabling the component alone has to work the same way while its object stays active.
        box->SetEnabled(false);
        EXPECT_FALSE(Physics::Raycast(eye, forward, 10.0f));
        box->SetEnabled(true);
        EXPECT_TRUE(Physics::Raycast(eye, forward, 10.0f));
    }

    TEST_F(PhysicsSceneTest, QueriesFollowAStaticColliderMovedByHandWithoutWaitingForAStep)
    {
        GameObject* ground = &Ground()->GetGameObject();
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({0.0f, 5.0f, 0.0f}, c_Down, 10.0f, hit));
        EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f);

        ground->GetTransform().SetPosition({0.0f, 1.5f, 0.0f});
        // The slab is 1 m thick, so a centre at 1.5 puts its top at 2.
        ASSERT_TRUE(Physics::Raycast({0.0f, 5.0f, 0.0f}, c_Down, 10.0f, hit));
        EXPECT_NEAR(hit.point.y, 2.0f, 1e-4f);

        ground->GetTransform().SetLocalScale({1.0f, 3.0f, 1.0f});
        ASSERT_TRUE(Physics::Raycast({0.0f, 5.0f, 0.0f}, c_Down, 10.0f, hit));
        EXPECT_NEAR(hit.point.y, 3.0f, 1e-4f) << "a 3 m thick slab centred at 1.5 m";
    }

    TEST_F(PhysicsSceneTest, CreatedCollidersAreFoundByQueriesOfTheSameFrame)
    {
        GameObject* floor = Object("Floor", {0.0f, 0.0f, 0.0f});
        MeshCollider* mesh = floor->AddComponent<MeshCollider>();
        // Two triangles form a 10 m square facing up. The ray below comes down at x = z = 1, on
        // the diagonal they share, and must not slip between them.
        mesh->SetMesh({{-5.0f, 0.0f, -5.0f}, {-5.0f, 0.0f, 5.0f}, {5.0f, 0.0f, 5.0f}, {5.0f, 0.0f, -5.0f}}, {0, 1, 2, 0, 2, 3});
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({1.0f, 3.0f, 1.0f}, c_Down, 10.0f, hit));
        EXPECT_EQ(hit.collider, mesh);
        EXPECT_NEAR(hit.distance, 3.0f, 1e-4f);
    }

    TEST_F(PhysicsSceneTest, BrokenMeshIsLoggedWithItsObjectAndStaysOutOfTheWorld)
    {
        GameObject* floor = Object("BadFloor");
        MeshCollider* mesh = floor->AddComponent<MeshCollider>();
        // Three vertices allow the indices 0 to 2, so the 3 is one past the end.
        mesh->SetMesh({{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}}, {0, 1, 3});
        // The ray is aimed within the triangle these vertices would form, so a miss shows that the
        // mesh was rejected as a whole.
        EXPECT_FALSE(Physics::Raycast({0.2f, 1.0f, 0.2f}, c_Down, 5.0f));
        EXPECT_TRUE(m_log.Contains("MeshCollider on \"BadFloor\"", LogLevel::Warning));
        // The warning has to give the position of the bad index and its value, so the faulty entry
        // can be found in the data.
        EXPECT_TRUE(m_log.Contains("m_triangles[2] = 3", LogLevel::Warning));
    }

    TEST_F(PhysicsSceneTest, TriggersAreSeenByQueriesUnlessTheyAreToldToIgnoreThem)
    {
        GameObject* zone = Object("Zone", {0.0f, 1.0f, 0.0f});
        BoxCollider* box = zone->AddComponent<BoxCollider>();
        box->SetIsTrigger(true);
        RaycastHit hit;
        // No policy is passed, so the answer follows the global setting, which starts out letting
        // triggers be hit.
        EXPECT_TRUE(Physics::Raycast({0.0f, 5.0f, 0.0f}, c_Down, 10.0f, hit));
        EXPECT_FALSE(Physics::Raycast({0.0f, 5.0f, 0.0f}, c_Down, 10.0f, LayerMask::Everything(),
            QueryTriggerInteraction::Ignore));
        Physics::SetQueriesHitTriggers(false);
        EXPECT_FALSE(Physics::Raycast({0.0f, 5.0f, 0.0f}, c_Down, 10.0f));
        // An explicit `Collide` wins over the global setting that was just switched off.
        EXPECT_TRUE(Physics::Raycast({0.0f, 5.0f, 0.0f}, c_Down, 10.0f, LayerMask::Everything(),
            QueryTriggerInteraction::Collide));
    }
}
