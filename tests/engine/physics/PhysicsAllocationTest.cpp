#include "PhysicsTest.h"

#include "AllocationCounter.h"
#include "engine/physics/RagdollBodies.h"
#include "engine/physics/RagdollRigDesc.h"

#include <vector>

namespace engine::test
{
    using spellsling::testkit::AllocationCounter;

    namespace
    {
        /// Ragdolls falling on the ground into a trigger, and thrown spheres with triggers of their
        /// own coming and going in volleys, as a level plays; returns the allocations of the play
        /// after the world was given room for `room` more bodies (none asked when negative).
        long PlayVolleys(PhysicsWorld& world, const PhysicsLayers& layers, int room)
        {
            const BodyId ground = AddGroundSlab(world, layers);
            ColliderDesc zone;
            zone.HalfExtents = {5.0f, 2.0f, 5.0f};
            zone.IsTrigger = true;
            world.AddCollider(ground, zone);
            const RagdollRigDesc rig = BuildHumanoidRig();
            std::vector<RagdollBodies> ragdolls;
            for (int i = 0; i < 4; ++i)
                ragdolls.push_back(CreateRagdollBodies(world, rig,
                    PhysicsPose{{1.2f * static_cast<float>(i), 1.0f, 0.0f}, glm::identity<glm::quat>()},
                    layers.NameToLayer("Ragdoll")));
            if (room >= 0)
                world.Reserve(room);

            constexpr int c_Volley = 6;
            std::vector<BodyId> thrown;
            thrown.reserve(c_Volley);
            // Bullet's island search keeps lists of its own that no room can be made in: they grow
            // to what the world holds while the ragdolls come to rest on the ground, and are then
            // not counted.
            for (int step = 0; step < 60; ++step)
                world.Step(PhysicsWorld::c_FixedStep);
            AllocationCounter::Start();
            for (int step = 0; step < 360; ++step)
            {
                if (step % 90 == 10)
                {
                    for (int i = 0; i < c_Volley; ++i)
                    {
                        BodyDesc desc;
                        desc.Pose.Position = {-4.0f + 0.5f * static_cast<float>(i), 1.5f, -3.0f};
                        desc.Layer = layers.NameToLayer("Default");
                        const BodyId body = world.CreateBody(desc);
                        ColliderDesc sphere;
                        sphere.Type = ShapeType::Sphere;
                        sphere.Radius = 0.15f;
                        sphere.IsTrigger = true;
                        world.AddCollider(body, sphere);
                        world.SetLinearVelocity(body, {4.0f, 0.0f, 6.0f});
                        thrown.push_back(body);
                    }
                }
                if (step % 90 == 70)
                {
                    for (BodyId body : thrown)
                        world.DestroyBody(body);
                    thrown.clear();
                }
                world.Step(PhysicsWorld::c_FixedStep);
                (void)world.TriggerEvents();
            }
            return AllocationCounter::Stop();
        }
    }

    // Room made up front takes the solver's, the pair table's, the triggers' and the new bodies'
    // allocations out of play; what remains is Bullet's island search growing its own lists.
    TEST_F(PhysicsTest, RoomMadeUpFrontTakesTheAllocationsOutOfPlay)
    {
        const long without = PlayVolleys(*m_world, m_layers, -1);
        PhysicsWorld roomy(m_layers);
        const long with = PlayVolleys(roomy, m_layers, 6);
        EXPECT_GT(without, 0);
        EXPECT_LE(with * 5, without) << with << " allocations with room, " << without << " without";
    }
}
