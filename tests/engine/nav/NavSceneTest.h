#pragma once

#include "NavTestWorld.h"

#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshLink.h"
#include "engine/nav/NavTypes.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/PhysicsLayers.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace engine::test
{
    /// A headless engine with the game's physics layers and a level of two platform objects with
    /// box colliders on "Ground", baked through the navigation system and stepped through real
    /// frames. The platforms are those of `NavTestWorld`: A from z = 0 to 20 and B from z = 24 to
    /// 44, both from x = −5 to 5 with their tops at y = 0.
    class NavSceneTest : public testing::Test
    {
    protected:
        static constexpr glm::vec3 c_OnA{0.0f, 0.0f, 5.0f};
        static constexpr glm::vec3 c_OnB{0.0f, 0.0f, 40.0f};

        NavSceneTest()
        {
            RegisterPhysicsTypes();
            RegisterNavTypes();
            const PhysicsLayers::LoadResult loaded = LoadPhysicsLayers(SPELLSLING_CONTENT_DIR);
            EXPECT_TRUE(loaded.Ok) << loaded.Message;
            m_ground = LayerMask::NameToLayer("Ground");
            EXPECT_GE(m_ground, 0);

            m_level = m_engine.GetScene().CreateGameObject("Level");
            m_platformA = MakePlatform("A", {0.0f, -0.25f, 10.0f}, {10.0f, 0.5f, 20.0f});
            m_platformB = MakePlatform("B", {0.0f, -0.25f, 34.0f}, {10.0f, 0.5f, 20.0f});
            const NavResult baked = Bake();
            EXPECT_TRUE(baked.Ok) << baked.Message;
        }

        ~NavSceneTest() override { PhysicsLayers::SetCurrent(PhysicsLayers()); }

        /// A box on "Ground" below the level object, centred at `centre`.
        GameObject* MakePlatform(const std::string& name, const glm::vec3& centre, const glm::vec3& size)
        {
            GameObject* go = m_engine.GetScene().CreateGameObject(name, &m_level->GetTransform());
            go->SetLayer(m_ground);
            go->GetTransform().SetPosition(centre);
            go->AddComponent<BoxCollider>()->SetSize(size);
            return go;
        }

        /// Bakes the level's ground again.
        NavResult Bake()
        {
            const std::vector<GameObject*> roots{m_level};
            return m_nav.BakeFromColliders(roots, LayerMask::GetMask("Ground"));
        }

        /// An agent on its own object, standing at `position`.
        NavMeshAgent* MakeAgent(const std::string& name, const glm::vec3& position, bool autoTraverse = true)
        {
            GameObject* go = m_engine.GetScene().CreateGameObject(name);
            go->GetTransform().SetPosition(position);
            NavMeshAgent* agent = go->AddComponent<NavMeshAgent>();
            agent->SetAutoTraverseOffMeshLink(autoTraverse);
            return agent;
        }

        /// A link object at the origin with its points set in world space, as a level lays one.
        NavMeshLink* MakeLink(const glm::vec3& start = NavTestWorld::c_LinkStart,
                              const glm::vec3& end = NavTestWorld::c_LinkEnd)
        {
            GameObject* go = m_engine.GetScene().CreateGameObject("Link");
            NavMeshLink* link = go->AddComponent<NavMeshLink>();
            link->SetStartPoint(start);
            link->SetEndPoint(end);
            return link;
        }

        void Frames(int count) { m_engine.RunFrames(count); }

        /// Runs frames until `done` holds, checking before each; the frames it took, or −1.
        int RunUntil(const std::function<bool()>& done, int maxFrames = 1800)
        {
            for (int frame = 0; frame <= maxFrames; ++frame)
            {
                if (done())
                    return frame;
                m_engine.Tick(NavTestWorld::c_Dt);
            }
            return -1;
        }

        /// The game's arrival test: nothing left to walk and no path, or standing still.
        static bool Arrived(const NavMeshAgent& agent)
        {
            const glm::vec3 velocity = agent.GetVelocity();
            return !agent.PathPending() && agent.GetRemainingDistance() <= agent.GetStoppingDistance() &&
                   (!agent.HasPath() || glm::dot(velocity, velocity) == 0.0f);
        }

        static glm::vec3 PositionOf(const Component& component) { return component.GetTransform().GetPosition(); }

        Engine m_engine;
        NavigationSystem& m_nav = NavigationSystem::Get();
        int m_ground = -1;
        GameObject* m_level = nullptr;
        GameObject* m_platformA = nullptr;
        GameObject* m_platformB = nullptr;
    };
}
