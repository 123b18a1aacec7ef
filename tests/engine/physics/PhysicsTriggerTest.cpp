/*
 * Checks the enter and exit reports that the world produces for trigger colliders, one step at a
 * time. Most tests share a kinematic player whose trigger box surrounds its solid capsule; they
 * move a body or the player, run a step and then search the world's event list. That list covers
 * the latest step alone, so it has to be read before the next one, and tests spanning several
 * steps add up counts or copy the events. The last test uses the plain fixture to check the order
 * of reports within one step.
 */
#include "PhysicsTest.h"

#include <utility>

namespace engine::test
{
    namespace
    {
        /// A player standing at the origin: a kinematic body with a solid capsule and a trigger
        /// box around it, on the "Player" layer.
        class PhysicsTriggerSceneTest : public PhysicsTest
        {
        protected:
            // The body's origin is at the player's feet. The capsule spans y = 0 to 1.8 with
            // radius 0.3, and the trigger spans -1 to 1 in x and z and 0 to 2 in y. Positions in
            // the tests are picked against these bounds, so changing them shifts what counts as
            // inside.
            PhysicsTriggerSceneTest()
            {
                BodyDesc desc;
                desc.Kinematic = true;
                desc.Layer = Layer("Player");
                m_player = m_world->CreateBody(desc);
                ColliderDesc capsule;
                capsule.Type = ShapeType::Capsule;
                capsule.Radius = 0.3f;
                capsule.Height = 1.8f;
                capsule.LocalPose.Position = {0.0f, 0.9f, 0.0f};
                m_capsule = m_world->AddCollider(m_player, capsule);
                ColliderDesc zone = Box({1.0f, 1.0f, 1.0f}, true);
                zone.LocalPose.Position = {0.0f, 1.0f, 0.0f};
                // Any distinct address would do; the member's own address stays valid as long as
                // the fixture, and a test later compares it with the one in the report.
                zone.UserData = &m_player;
                m_trigger = m_world->AddCollider(m_player, zone);
            }

            /// A kinematic enemy part on "Ragdoll" waiting at x = -5.
            BodyId AddEnemy(ColliderId* outCollider, glm::vec3 position = {-5.0f, 1.0f, 0.0f})
            {
                return AddBody(position, 1.0f, Sphere(0.2f), "Ragdoll", true, outCollider);
            }

            // Sets the target and runs the step that carries the body there, so on return the
            // event list holds the reports caused by this move.
            void MoveTo(BodyId body, glm::vec3 position)
            {
                m_world->MoveKinematic(body, PhysicsPose{position, glm::identity<glm::quat>()});
                Steps(1);
            }

            // Matches the kind and the other collider but not the trigger, so two triggers
            // noticing the same collider would count as 2.
            int Count(TriggerEventKind kind, ColliderId other) const
            {
                int count = 0;
                for (const TriggerEvent& e : m_world->TriggerEvents())
                    if (e.Kind == kind && e.Other == other)
                        ++count;
                return count;
            }

            BodyId m_player;
            ColliderId m_capsule;
            ColliderId m_trigger;
        };
    }

    TEST_F(PhysicsTriggerSceneTest, EntryIsReportedOncePerEntryAndNotWhileStaying)
    {
        ColliderId enemy;
        const BodyId enemyBody = AddEnemy(&enemy);
        Steps(1);
        EXPECT_TRUE(m_world->TriggerEvents().empty());

        int entries = 0;
        int exits = 0;
        // In at x = -0.5, stay 20 steps, out, and in again.
        const glm::vec3 path[] = {{-0.5f, 1.0f, 0.0f}, {-3.0f, 1.0f, 0.0f}, {0.5f, 1.0f, 0.5f}};
        for (const glm::vec3& position : path)
        {
            // Counts are taken straight after the move, because the 20 steps that follow replace
            // the event list. Those steps must add nothing, whether the enemy is being held inside
            // or outside.
            MoveTo(enemyBody, position);
            entries += Count(TriggerEventKind::Enter, enemy);
            exits += Count(TriggerEventKind::Exit, enemy);
            for (int stay = 0; stay < 20; ++stay)
            {
                Steps(1);
                EXPECT_EQ(Count(TriggerEventKind::Enter, enemy), 0);
                EXPECT_EQ(Count(TriggerEventKind::Exit, enemy), 0);
            }
        }
        // The path ends inside the zone, so there is one more entry than exits.
        EXPECT_EQ(entries, 2);
        EXPECT_EQ(exits, 1);
    }

    TEST_F(PhysicsTriggerSceneTest, EnterReportCarriesTheTriggerAndTheOtherSide)
    {
        ColliderId enemy;
        int enemyMarker = 0;
        const BodyId enemyBody = AddEnemy(&enemy);
        // Only the marker's address matters, as an identity to find again in the report; its value
        // is not read.
        m_world->SetColliderUserData(enemy, &enemyMarker);
        MoveTo(enemyBody, {0.0f, 1.5f, 0.6f});

        // Exactly one event also shows that the player's solid capsule makes no report of its own.
        ASSERT_EQ(m_world->TriggerEvents().size(), 1u);
        const TriggerEvent& e = m_world->TriggerEvents()[0];
        EXPECT_EQ(e.Kind, TriggerEventKind::Enter);
        EXPECT_EQ(e.Trigger, m_trigger);
        EXPECT_EQ(e.Other, enemy);
        EXPECT_EQ(e.OtherBody, enemyBody);
        EXPECT_EQ(e.TriggerUserData, &m_player);
        EXPECT_EQ(e.OtherUserData, &enemyMarker);
    }

    TEST_F(PhysicsTriggerSceneTest, TriggerFollowsItsKinematicBody)
    {
        ColliderId enemy;
        // The enemy fills x = 9.8 to 10.2 and stays put. With the player at x = 9.5 the trigger
        // covers 8.5 to 10.5, so the player's movement alone causes both the entry and the exit.
        AddEnemy(&enemy, {10.0f, 1.0f, 0.0f});
        Steps(1);
        // The player walks over to the enemy: its trigger goes along.
        MoveTo(m_player, {9.5f, 0.0f, 0.0f});
        EXPECT_EQ(Count(TriggerEventKind::Enter, enemy), 1);
        MoveTo(m_player, {0.0f, 0.0f, 0.0f});
        EXPECT_EQ(Count(TriggerEventKind::Exit, enemy), 1);
    }

    TEST_F(PhysicsTriggerSceneTest, DynamicBodyFallingThroughEntersAndLeaves)
    {
        ColliderId ball;
        // At x = 0.7 with radius 0.2 the ball stays within x = 0.5 to 0.9: inside the trigger's
        // column but clear of the capsule, which would otherwise stop or deflect it. No ground is
        // added, so it can drop out through the bottom at y = 0.
        AddBody({0.7f, 4.0f, 0.0f}, 1.0f, Sphere(0.2f), "Obstacle", false, &ball);
        int entries = 0;
        int exits = 0;
        for (int i = 0; i < 60; ++i)
        {
            Steps(1);
            entries += Count(TriggerEventKind::Enter, ball);
            exits += Count(TriggerEventKind::Exit, ball);
        }
        EXPECT_EQ(entries, 1);
        EXPECT_EQ(exits, 1);
    }

    TEST_F(PhysicsTriggerSceneTest, LayersThatDoNotCollideAreNotNoticed)
    {
        // Projectiles and the player never meet, triggers included.
        ColliderId projectile;
        // The projectile starts in the middle of the trigger, so the overlap is there from the
        // first step and the layer pair is the one thing that suppresses the report.
        AddBody({0.0f, 1.0f, 0.0f}, 1.0f, Sphere(0.2f), "Projectile", true, &projectile);
        Steps(3);
        EXPECT_EQ(Count(TriggerEventKind::Enter, projectile), 0);
    }

    TEST_F(PhysicsTriggerSceneTest, OwnBodyOtherTriggersAndStaticPairsAreIgnored)
    {
        // The player's own capsule sits in its trigger; an enemy's kinematic trigger overlaps the
        // player; a static trigger overlaps a static wall.
        ColliderId enemyTrigger;
        // This box covers x = -0.3 to 0.7, overlapping both the player's capsule and the player's
        // trigger. The capsule must be reported; the two triggers must not report each other.
        AddBody({0.2f, 1.0f, 0.0f}, 1.0f, Box(glm::vec3(0.5f), true), "Ragdoll", true, &enemyTrigger);
        AddBody({20.0f, 0.0f, 0.0f}, 0.0f, Box(glm::vec3(1.0f), true), "Default");
        AddBody({20.5f, 0.0f, 0.0f}, 0.0f, Box(glm::vec3(1.0f)), "Default");
        // Events are gathered over three steps, so a wrong report that came late, or a repeat of
        // the right one, would also break the count.
        std::vector<TriggerEvent> events;
        for (int i = 0; i < 3; ++i)
        {
            Steps(1);
            events.insert(events.end(), m_world->TriggerEvents().begin(), m_world->TriggerEvents().end());
        }

        // Only the enemy's trigger notices something: the player's capsule, on another body.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].Kind, TriggerEventKind::Enter);
        EXPECT_EQ(events[0].Trigger, enemyTrigger);
        EXPECT_EQ(events[0].Other, m_capsule);
    }

    TEST_F(PhysicsTriggerSceneTest, StaticGroundUnderAKinematicTriggerCounts)
    {
        ColliderId ground;
        AddGround(&ground);
        // Lowering the player by 0.5 m sinks the trigger's bottom to y = -0.5, clearly into the
        // slab whose top is at y = 0, instead of merely touching it.
        MoveTo(m_player, {0.0f, -0.5f, 0.0f});
        EXPECT_EQ(Count(TriggerEventKind::Enter, ground), 1);
    }

    TEST_F(PhysicsTriggerSceneTest, DestroyedOrDisabledColliderLeavesWithoutAnExit)
    {
        ColliderId first;
        ColliderId second;
        const BodyId firstBody = AddEnemy(&first, {0.0f, 1.0f, 0.0f});
        AddEnemy(&second, {0.3f, 1.0f, 0.0f});
        Steps(1);
        ASSERT_EQ(Count(TriggerEventKind::Enter, first), 1);
        ASSERT_EQ(Count(TriggerEventKind::Enter, second), 1);

        m_world->DestroyBody(firstBody);
        // A destroyed body and a disabled collider are two ways to vanish from inside the trigger;
        // neither may leave an exit for the next step.
        m_world->SetColliderEnabled(second, false);
        Steps(1);
        EXPECT_TRUE(m_world->TriggerEvents().empty());

        // Enabled again inside, it enters again.
        m_world->SetColliderEnabled(second, true);
        Steps(1);
        // Disabling made the world forget the overlap, so the collider counts as new although it
        // has not moved.
        EXPECT_EQ(Count(TriggerEventKind::Enter, second), 1);
    }

    TEST_F(PhysicsTriggerSceneTest, SleepingBodyInsideStaysInside)
    {
        ColliderId ground;
        AddGround(&ground);
        ColliderId crate;
        // The crate spans x = 0.45 to 0.95 and y = 0 to 0.5: it rests on the ground from the
        // start, inside the trigger and beside the capsule, so it can settle and sleep without
        // being pushed out.
        const BodyId crateBody = AddBody({0.7f, 0.25f, 0.0f}, 1.0f, Box(glm::vec3(0.25f)), "Obstacle", false, &crate);
        Steps(1);
        ASSERT_EQ(Count(TriggerEventKind::Enter, crate), 1);
        for (int i = 0; i < 500 && !m_world->IsSleeping(crateBody); ++i)
        {
            Steps(1);
            EXPECT_EQ(Count(TriggerEventKind::Exit, crate), 0);
        }
        // Makes sure the loop ended because the crate slept and not because the 500 steps ran out;
        // otherwise the five steps below would prove nothing about sleeping bodies.
        ASSERT_TRUE(m_world->IsSleeping(crateBody));
        Steps(5);
        EXPECT_EQ(Count(TriggerEventKind::Exit, crate), 0);
    }

    TEST_F(PhysicsTest, ReportsAreOrderedByTriggerThenExitsThenOther)
    {
        BodyDesc zoneDesc;
        zoneDesc.Mass = 0.0f;
        // Both zones hang on one static body, so they differ only by collider id. The west one is
        // added first, and the expected order counts on it having the lower id.
        const BodyId zones = m_world->CreateBody(zoneDesc);
        ColliderDesc west = Box(glm::vec3(1.0f), true);
        west.LocalPose.Position = {-5.0f, 0.0f, 0.0f};
        ColliderDesc east = Box(glm::vec3(1.0f), true);
        east.LocalPose.Position = {5.0f, 0.0f, 0.0f};
        const ColliderId westId = m_world->AddCollider(zones, west);
        const ColliderId eastId = m_world->AddCollider(zones, east);

        std::vector<BodyId> bodies;
        std::vector<ColliderId> colliders;
        for (int i = 0; i < 3; ++i)
        {
            ColliderId c;
            bodies.push_back(AddBody({-5.0f, 0.0f, 0.3f * static_cast<float>(i)}, 1.0f, Sphere(0.1f), "Default", true, &c));
            colliders.push_back(c);
        }
        // Uses up the three entries into the west zone, so the next step's list holds only the
        // crossing.
        Steps(1);
        // Everyone crosses from the west zone to the east one in the same step; the last one
        // stays behind.
        for (int i = 0; i < 2; ++i)
            m_world->MoveKinematic(bodies[i], PhysicsPose{{5.0f, 0.0f, 0.3f * static_cast<float>(i)}, glm::identity<glm::quat>()});
        Steps(1);

        const std::vector<std::pair<TriggerEventKind, std::pair<ColliderId, ColliderId>>> expected{
            {TriggerEventKind::Exit, {westId, colliders[0]}},
            {TriggerEventKind::Exit, {westId, colliders[1]}},
            {TriggerEventKind::Enter, {eastId, colliders[0]}},
            {TriggerEventKind::Enter, {eastId, colliders[1]}},
        };
        std::vector<std::pair<TriggerEventKind, std::pair<ColliderId, ColliderId>>> actual;
        for (const TriggerEvent& e : m_world->TriggerEvents())
            actual.push_back({e.Kind, {e.Trigger, e.Other}});
        ASSERT_LT(westId, eastId);
        EXPECT_EQ(actual, expected);
    }
}
