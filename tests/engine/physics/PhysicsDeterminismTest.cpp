/*
 * Runs one scripted physics scene repeatedly and compares hashes to show that equal inputs give
 * bit-identical results. RunScene builds its own world, drives it with fixed steps, a moving
 * sweeper and two impulses, and feeds what the world reports after each step into a Hash. Creation
 * order, step numbers and report order are all part of the input or the result, so changing one of
 * them in RunScene changes the hash but must change it equally for every run.
 */
#include "PhysicsTest.h"

#include "engine/physics/RagdollBodies.h"
#include "engine/physics/RagdollRigDesc.h"

#include <cstdint>
#include <cstring>

namespace engine::test
{
    namespace
    {
        // FNV-1a over raw bytes: equal only when every float is bit for bit the same.
        class Hash
        {
        public:
            // Each byte is mixed in before the multiply, so the result depends on the order of the
            // bytes as well as their values.
            void Add(const void* data, std::size_t size)
            {
                const auto* bytes = static_cast<const unsigned char*>(data);
                for (std::size_t i = 0; i < size; ++i)
                    m_value = (m_value ^ bytes[i]) * 1099511628211ull;
            }
            template <typename T>
            void Add(const T& value)
            {
                Add(&value, sizeof(T));
            }
            std::uint64_t Value() const { return m_value; }

        private:
            std::uint64_t m_value = 14695981039346656037ull;
        };

        /// Ragdolls, a stack, a kinematic sweeper and a trigger, stepped for six seconds with
        /// impulses along the way; returns a hash of every pose, moved list and trigger report.
        std::uint64_t RunScene(const PhysicsLayers& layers, float kick, int reserveFor = -1)
        {
            // The world is local, so no sleeping state, contacts or ids carry over from one run to
            // the next.
            PhysicsWorld world(layers);
            AddGroundSlab(world, layers);

            const RagdollRigDesc rig = BuildHumanoidRig();
            std::vector<RagdollBodies> ragdolls;
            // The ragdolls stand 1.5 m apart and are turned 0, 20 and 40 degrees, so they do not
            // all meet the ground and the sweeper in the same way.
            for (int i = 0; i < 3; ++i)
                ragdolls.push_back(CreateRagdollBodies(world, rig,
                    PhysicsPose{{1.5f * static_cast<float>(i), 0.0f, 0.0f},
                        glm::angleAxis(glm::radians(20.0f * static_cast<float>(i)), glm::vec3(0.0f, 1.0f, 0.0f))},
                    layers.NameToLayer("Ragdoll")));

            std::vector<BodyId> bodies;
            for (int i = 0; i < 4; ++i)
            {
                BodyDesc box;
                // Boxes are 0.6 m high and spaced 0.61 m, with centres at 0.3, 0.91, 1.52 and
                // 2.13, so they start just apart. Each is 0.1 m further along z, which makes the
                // stack lean.
                box.Pose.Position = {-3.0f, 0.3f + 0.61f * static_cast<float>(i), 0.1f * static_cast<float>(i)};
                box.Layer = layers.NameToLayer("Obstacle");
                bodies.push_back(world.CreateBody(box));
                ColliderDesc shape;
                shape.HalfExtents = glm::vec3(0.3f);
                world.AddCollider(bodies.back(), shape);
            }
            BodyDesc sweeperDesc;
            sweeperDesc.Kinematic = true;
            sweeperDesc.Pose.Position = {-6.0f, 0.5f, 0.0f};
            const BodyId sweeper = world.CreateBody(sweeperDesc);
            ColliderDesc sweeperShape;
            sweeperShape.HalfExtents = {0.5f, 0.5f, 2.0f};
            world.AddCollider(sweeper, sweeperShape);
            // The trigger shares the sweeper's body. It reaches 1 m along x against 0.5 m for the
            // solid box, so bodies in its path enter the zone before they are hit.
            ColliderDesc zone;
            zone.HalfExtents = glm::vec3(1.0f);
            zone.IsTrigger = true;
            world.AddCollider(sweeper, zone);
            // A negative value skips the call altogether, while 0 still makes it, so the two cases
            // can be compared.
            if (reserveFor >= 0)
                world.Reserve(reserveFor);

            Hash hash;
            for (int step = 0; step < 300; ++step)
            {
                // The sweeper's front face is at -5.5 + 0.03 * step and reaches the stack's side
                // at x = -3.3 around step 74. It ends near x = 3, having passed the places where
                // the ragdolls started.
                world.MoveKinematic(sweeper, PhysicsPose{{-6.0f + 0.03f * static_cast<float>(step), 0.5f, 0.0f},
                                                 glm::identity<glm::quat>()});
                if (step == 40)
                    world.AddImpulseAtPoint(ragdolls[1].Bodies[2], {0.0f, 0.0f, kick}, {1.5f, 1.7f, 0.0f});
                if (step == 90)
                    world.AddImpulse(bodies[3], {kick, 0.0f, 0.0f});
                world.Step(PhysicsWorld::c_FixedStep);

                // The index goes in with the pose, so a body that is missing from the list or
                // listed in another order changes the hash even when the poses agree.
                for (BodyId moved : world.MovedBodies())
                {
                    const PhysicsPose pose = world.GetPose(moved);
                    hash.Add(moved.Index);
                    hash.Add(pose.Position);
                    hash.Add(pose.Rotation);
                }
                for (const TriggerEvent& e : world.TriggerEvents())
                {
                    hash.Add(e.Kind);
                    hash.Add(e.Other.Index);
                }
            }
            return hash.Value();
        }
    }

    TEST_F(PhysicsTest, SameInputsInTheSameOrderGiveTheSamePoses)
    {
        const std::uint64_t first = RunScene(m_layers, 30.0f);
        const std::uint64_t second = RunScene(m_layers, 30.0f);
        EXPECT_EQ(first, second);
        // The hash does follow the inputs: a slightly different kick changes it.
        EXPECT_NE(RunScene(m_layers, 30.01f), first);
    }

    // Room made up front (stand-in bodies made and given back, a pair table grown) changes nothing
    // of the simulation, whatever the room.
    TEST_F(PhysicsTest, RoomMadeUpFrontLeavesThePosesAsTheyWere)
    {
        // Uses the default of -1, so this run never calls Reserve; the loop's 0 does call it.
        const std::uint64_t plain = RunScene(m_layers, 30.0f);
        for (int more : {0, 1, 16, 200})
            EXPECT_EQ(RunScene(m_layers, 30.0f, more), plain) << "room for " << more << " more bodies";
    }
}
