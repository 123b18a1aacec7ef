#pragma once

#include "PhysicsTest.h"

#include "engine/log/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine::test
{
    /// Records what enters and leaves the triggers on its object.
    class TriggerProbe final : public Behaviour
    {
    public:
        void OnTriggerEnter(Collider& other) override { Entered.emplace_back(&other); }
        void OnTriggerExit(Collider& other) override { Exited.emplace_back(&other); }

        std::vector<Ref<Collider>> Entered;
        std::vector<Ref<Collider>> Exited;
    };

    /// A headless engine with the shipped physics layers, stepped through real frames: `Step`
    /// runs one frame of exactly one fixed step, `Frames` frames of 1/60 s.
    class PhysicsSceneTest : public ::testing::Test
    {
    protected:
        PhysicsSceneTest()
        {
            RegisterPhysicsTypes();
            const PhysicsLayers::LoadResult loaded = LoadPhysicsLayers(SPELLSLING_CONTENT_DIR);
            EXPECT_TRUE(loaded.Ok) << loaded.Message;
        }

        int Layer(const char* name) const
        {
            const int layer = LayerMask::NameToLayer(name);
            EXPECT_GE(layer, 0) << "no layer named " << name;
            return layer;
        }

        GameObject* Object(const std::string& name, const Vector3& position = Vector3(0.0f), Transform* parent = nullptr)
        {
            GameObject* go = m_engine.GetScene().CreateGameObject(name, parent);
            go->GetTransform().SetPosition(position);
            return go;
        }

        /// A static box whose top face is at y = 0, 40 m across, on "Ground".
        BoxCollider* Ground()
        {
            GameObject* go = Object("Ground", {0.0f, -0.5f, 0.0f});
            go->SetLayer(Layer("Ground"));
            BoxCollider* box = go->AddComponent<BoxCollider>();
            box->SetSize({40.0f, 1.0f, 40.0f});
            return box;
        }

        /// A dynamic (or kinematic) box of `size` on its own object.
        Rigidbody* Box(const std::string& name, const Vector3& position, const Vector3& size = Vector3(1.0f),
            bool kinematic = false, float mass = 1.0f)
        {
            GameObject* go = Object(name, position);
            go->AddComponent<BoxCollider>()->SetSize(size);
            Rigidbody* body = go->AddComponent<Rigidbody>();
            body->SetMass(mass);
            body->SetKinematic(kinematic);
            return body;
        }

        /// Frames of exactly one fixed step each.
        void Step(int count = 1)
        {
            for (int i = 0; i < count; ++i)
                m_engine.Tick(PhysicsWorld::c_FixedStep);
        }

        void Frames(int count) { m_engine.RunFrames(count); }

        LogCapture m_log;
        Engine m_engine;
    };
}
