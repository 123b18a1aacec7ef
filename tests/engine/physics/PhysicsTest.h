/*
 * Shared ground for the physics tests that work on a PhysicsWorld directly, without an engine or
 * scene. The fixture loads the shipped layers, builds a world from them, and offers helpers that
 * create a body with one collider and advance time in fixed steps. The free functions serve tests
 * that own their world, and compare vectors and rotations with readable failure messages.
 */
#pragma once

#include "engine/log/Log.h"
#include "engine/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine::test
{
    /// Path of the layer file the game ships.
    inline std::string ShippedLayerFile()
    {
        return std::string(SPELLSLING_CONTENT_DIR) + "/resources/layers.json";
    }

    /// A static slab 30 m on each side of the origin on the "Ground" layer, its top at y = 0, in a
    /// world of the test's own.
    inline BodyId AddGroundSlab(PhysicsWorld& world, const PhysicsLayers& layers)
    {
        // Mass 0 makes the body static. The centre at y = -0.5 plus a half height of 0.5 puts the
        // top face at y = 0.
        BodyDesc groundDesc;
        groundDesc.Mass = 0.0f;
        groundDesc.Pose.Position = {0.0f, -0.5f, 0.0f};
        groundDesc.Layer = layers.NameToLayer("Ground");
        const BodyId ground = world.CreateBody(groundDesc);
        ColliderDesc slab;
        slab.HalfExtents = {30.0f, 0.5f, 30.0f};
        world.AddCollider(ground, slab);
        return ground;
    }

    // The tolerance is a distance and is inclusive. A NaN in either vector makes the comparison
    // false, so it is reported as a failure.
    inline ::testing::AssertionResult Near(glm::vec3 actual, glm::vec3 expected, float tolerance)
    {
        if (glm::length(actual - expected) <= tolerance)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z
                                             << ") is not within " << tolerance << " of (" << expected.x << ", "
                                             << expected.y << ", " << expected.z << ")";
    }

    // The tolerance is not an angle: for unit quaternions the measured value is 1 - cos(angle /
    // 2). Rotations 10 degrees apart give 1 - cos(5 degrees), about 0.004. Both inputs must be
    // normalised, or the dot product no longer measures the rotation between them.
    inline ::testing::AssertionResult Near(glm::quat actual, glm::quat expected, float tolerance)
    {
        // q and -q are the same rotation.
        if (1.0f - std::abs(glm::dot(actual, expected)) <= tolerance)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "rotation (" << actual.w << ", " << actual.x << ", " << actual.y
                                             << ", " << actual.z << ") differs from (" << expected.w << ", "
                                             << expected.x << ", " << expected.y << ", " << expected.z << ")";
    }

    /// A world with the shipped layers, a log the test can read, and builders for the usual bodies.
    class PhysicsTest : public ::testing::Test
    {
    protected:
        // The layers are loaded before the world is built from them. EXPECT is used because ASSERT
        // returns from the function, which a constructor does not allow; after a failed load the
        // test is marked failed but the world is still created.
        PhysicsTest()
        {
            const PhysicsLayers::LoadResult loaded = m_layers.LoadFromFile(ShippedLayerFile());
            EXPECT_TRUE(loaded.Ok) << loaded.Message;
            m_world = std::make_unique<PhysicsWorld>(m_layers);
        }

        int Layer(const char* name) const
        {
            const int layer = m_layers.NameToLayer(name);
            EXPECT_GE(layer, 0) << "no layer named " << name;
            return layer;
        }

        LayerMask Mask(const char* name) const { return LayerMask::FromLayer(Layer(name)); }

        // Creates the body first, since a collider needs a body to attach to. Mass 0 gives a
        // static body, and `outCollider` may be null when the caller does not need the collider's
        // id.
        BodyId AddBody(glm::vec3 position, float mass, const ColliderDesc& shape, const char* layer = "Default",
            bool kinematic = false, ColliderId* outCollider = nullptr)
        {
            BodyDesc desc;
            desc.Pose.Position = position;
            desc.Mass = mass;
            desc.Kinematic = kinematic;
            desc.Layer = Layer(layer);
            const BodyId body = m_world->CreateBody(desc);
            const ColliderId collider = m_world->AddCollider(body, shape);
            EXPECT_TRUE(collider);
            if (outCollider)
                *outCollider = collider;
            return body;
        }

        // Takes half extents, so Box({1, 1, 1}) is 2 m wide.
        static ColliderDesc Box(glm::vec3 halfExtents, bool trigger = false)
        {
            ColliderDesc desc;
            desc.Type = ShapeType::Box;
            desc.HalfExtents = halfExtents;
            desc.IsTrigger = trigger;
            return desc;
        }

        static ColliderDesc Sphere(float radius, bool trigger = false)
        {
            ColliderDesc desc;
            desc.Type = ShapeType::Sphere;
            desc.Radius = radius;
            desc.IsTrigger = trigger;
            return desc;
        }

        /// A static ground slab whose top is at y = 0.
        BodyId AddGround(ColliderId* outCollider = nullptr)
        {
            return AddBody({0.0f, -0.5f, 0.0f}, 0.0f, Box({50.0f, 0.5f, 50.0f}), "Ground", false, outCollider);
        }

        void Steps(int count)
        {
            for (int i = 0; i < count; ++i)
                m_world->Step(PhysicsWorld::c_FixedStep);
        }

        /// Steps until the body sleeps or `maxSeconds` pass; true when it fell asleep.
        bool StepUntilAsleep(BodyId body, float maxSeconds)
        {
            // The limit is rounded down to whole steps. Sleep is checked before each step, so a
            // body already asleep costs none, and a limit shorter than one step just returns the
            // current state.
            const int maxSteps = static_cast<int>(maxSeconds / PhysicsWorld::c_FixedStep);
            for (int i = 0; i < maxSteps && !m_world->IsSleeping(body); ++i)
                m_world->Step(PhysicsWorld::c_FixedStep);
            return m_world->IsSleeping(body);
        }

        // Members are built in this order and destroyed in reverse: the log exists before the
        // layers load, and the world goes away before the layers it was built from.
        LogCapture m_log;
        PhysicsLayers m_layers;
        std::unique_ptr<PhysicsWorld> m_world;
    };
}
