/*
 * Drives bodies through trigger boxes in a full engine scene and checks which behaviour callbacks
 * arrive. A probe on the trigger's object, or on the object of the body that carries the trigger,
 * collects the colliders it is told about, and the tests compare those lists after stepping.
 * Kinematic bodies are moved through their transforms, so a move shows up in the lists only after
 * a following step has run.
 */
#include "PhysicsSceneTest.h"

namespace engine::test
{
    class PhysicsTriggerSceneTest : public PhysicsSceneTest
    {
    protected:
        /// A static 2 m trigger box at x = 0 with a probe on its object.
        TriggerProbe* Zone()
        {
            // No Rigidbody is added, which is what leaves the zone static. Its side faces are at x
            // = -1 and x = 1.
            GameObject* zone = Object("Zone", {0.0f, 1.0f, 0.0f});
            BoxCollider* box = zone->AddComponent<BoxCollider>();
            box->SetSize(Vector3(2.0f));
            box->SetIsTrigger(true);
            return zone->AddComponent<TriggerProbe>();
        }

        /// A kinematic sphere walked along x from -4 to +4 at 3 m/s.
        SphereCollider* WalkThrough(const char* layer = "Default")
        {
            GameObject* walker = Object("Walker", {-4.0f, 1.0f, 0.0f});
            walker->SetLayer(Layer(layer));
            SphereCollider* sphere = walker->AddComponent<SphereCollider>();
            sphere->SetRadius(0.3f);
            walker->AddComponent<Rigidbody>()->SetKinematic(true);
            // 134 moves of 0.06 m cover 8.04 m, so the walk ends at x = 4.04. With radius 0.3 the
            // sphere overlaps the zone only between x = -1.3 and x = 1.3, so it starts and ends
            // outside. Stepping after each small move means the overlap cannot be jumped over.
            for (int i = 0; i < 134; ++i)
            {
                walker->GetTransform().Translate({0.06f, 0.0f, 0.0f});
                Step();
            }
            return sphere;
        }
    };

    TEST_F(PhysicsTriggerSceneTest, KinematicBodyEnteringATriggerFiresOnTriggerEnterOnceAndExitOnce)
    {
        TriggerProbe* probe = Zone();
        SphereCollider* walker = WalkThrough();
        // ASSERT rather than EXPECT, because reading element 0 of an empty list would be out of
        // bounds.
        ASSERT_EQ(probe->Entered.size(), 1u);
        EXPECT_EQ(probe->Entered[0].Get(), walker);
        ASSERT_EQ(probe->Exited.size(), 1u);
        EXPECT_EQ(probe->Exited[0].Get(), walker);
    }

    TEST_F(PhysicsTriggerSceneTest, EntryIsReportedOnTheStepThatBringsTheBodyInside)
    {
        TriggerProbe* probe = Zone();
        GameObject* walker = Object("Walker", {-2.0f, 1.0f, 0.0f});
        walker->AddComponent<SphereCollider>()->SetRadius(0.5f);
        walker->AddComponent<Rigidbody>()->SetKinematic(true);
        Step(3);
        EXPECT_TRUE(probe->Entered.empty()) << "1.5 m from the zone's side";
        // At x = -1.4 the sphere reaches x = -0.9, which is 0.1 m past the zone's face at x = -1,
        // so the single step that follows has to report it.
        walker->GetTransform().SetPosition({-1.4f, 1.0f, 0.0f});
        Step();
        EXPECT_EQ(probe->Entered.size(), 1u);
        Step(5);
        EXPECT_EQ(probe->Entered.size(), 1u) << "staying inside fires nothing more";
    }

    TEST_F(PhysicsTriggerSceneTest, SwitchedOffBehavioursAndIgnoredLayersHearNothing)
    {
        TriggerProbe* probe = Zone();
        // The walker still crosses the zone; only the listener is off, so an empty list shows that
        // a disabled behaviour is not called.
        probe->SetEnabled(false);
        WalkThrough();
        EXPECT_TRUE(probe->Entered.empty());

        // Player and Projectile never meet in the shipped layer table.
        probe->SetEnabled(true);
        probe->GetGameObject().SetLayer(Layer("Player"));
        // Takes the zone to z = 10, away from the first walker, which still stands at x = 4.04, z
        // = 0 and would otherwise share the scene with the second half of the test.
        probe->GetGameObject().GetTransform().SetPosition({0.0f, 1.0f, 10.0f});
        Step();
        GameObject* projectile = Object("Projectile", {-4.0f, 1.0f, 10.0f});
        projectile->SetLayer(Layer("Projectile"));
        projectile->AddComponent<SphereCollider>()->SetRadius(0.3f);
        projectile->AddComponent<Rigidbody>()->SetKinematic(true);
        for (int i = 0; i < 134; ++i)
        {
            projectile->GetTransform().Translate({0.06f, 0.0f, 0.0f});
            Step();
        }
        // The projectile takes the walker's path at z = 10, straight through the zone with the
        // probe enabled, so the layer pair is what keeps the list empty.
        EXPECT_TRUE(probe->Entered.empty());
    }

    TEST_F(PhysicsTriggerSceneTest, TriggerOnAChildOfABodyTellsTheBodysObjectToo)
    {
        GameObject* player = Object("Player", {0.0f, 1.0f, 0.0f});
        player->AddComponent<Rigidbody>()->SetKinematic(true);
        // The body sits on the parent and the trigger on the child, so one entry has two
        // listeners: the collider's own object and the object of the body it belongs to.
        TriggerProbe* onBody = player->AddComponent<TriggerProbe>();
        GameObject* sensor = Object("Sensor", {0.0f, 1.0f, 0.0f}, &player->GetTransform());
        BoxCollider* box = sensor->AddComponent<BoxCollider>();
        box->SetIsTrigger(true);
        TriggerProbe* onSensor = sensor->AddComponent<TriggerProbe>();

        GameObject* ball = Object("Ball", {0.0f, 4.0f, 0.0f});
        ball->AddComponent<SphereCollider>()->SetRadius(0.2f);
        ball->AddComponent<Rigidbody>();
        Frames(60);
        EXPECT_EQ(onSensor->Entered.size(), 1u);
        EXPECT_EQ(onBody->Entered.size(), 1u);
    }

    TEST_F(PhysicsTriggerSceneTest, ACallbackThatDestroysTheOtherColliderIsSafe)
    {
        // Two walkers enter on the same step; the first entry destroys the other walker.
        class Destroyer final : public Behaviour
        {
        public:
            // Destroys each listed walker whose collider is not the reported one, so the test does
            // not depend on which entry arrives first. The list itself is left alone: a Ref tests
            // false once its object is destroyed, and both the check in this loop and the final
            // sum rely on that.
            void OnTriggerEnter(Collider& other) override
            {
                ++Count;
                for (const Ref<GameObject>& walker : Walkers)
                    if (walker && walker->GetComponent<Collider>() != &other)
                        DestroyImmediate(walker.Get());
            }
            std::vector<Ref<GameObject>> Walkers;
            int Count = 0;
        };
        GameObject* zone = Object("Zone", {0.0f, 1.0f, 0.0f});
        BoxCollider* box = zone->AddComponent<BoxCollider>();
        box->SetIsTrigger(true);
        Destroyer* destroyer = zone->AddComponent<Destroyer>();
        GameObject* a = Object("A", {0.0f, 1.0f, 0.2f});
        a->AddComponent<SphereCollider>()->SetRadius(0.1f);
        a->AddComponent<Rigidbody>()->SetKinematic(true);
        GameObject* b = Object("B", {0.0f, 1.0f, -0.2f});
        b->AddComponent<SphereCollider>()->SetRadius(0.1f);
        b->AddComponent<Rigidbody>()->SetKinematic(true);
        destroyer->Walkers = {a, b};
        Step();
        EXPECT_EQ(destroyer->Count, 1) << "the destroyed walker's entry is dropped";
        EXPECT_EQ(static_cast<bool>(destroyer->Walkers[0]) + static_cast<bool>(destroyer->Walkers[1]), 1);
    }
}
