#pragma once

#include "NavTestWorld.h"

#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshLink.h"
#include "engine/nav/NavTypes.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace engine::test
{
    /// A headless engine whose navigation system has the standard two platforms of `NavTestWorld`
    /// baked (A from z = 0 to 20, B from z = 24 to 44, tops at y = 0), stepped through real frames.
    class NavSceneTest : public testing::Test
    {
    protected:
        static constexpr glm::vec3 c_OnA{0.0f, 0.0f, 5.0f};
        static constexpr glm::vec3 c_OnB{0.0f, 0.0f, 40.0f};

        NavSceneTest()
        {
            RegisterNavTypes();
            const NavResult baked = m_nav.Bake(NavTestWorld::TwoPlatforms());
            EXPECT_TRUE(baked.Ok) << baked.Message;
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
    };
}
