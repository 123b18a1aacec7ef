#pragma once

#include "engine/nav/NavCrowd.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshGeometry.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include <functional>
#include <memory>

namespace engine::test
{
    /// A baked level and a crowd over it, stepped at 60 frames a second.
    ///
    /// The standard level is two 10 × 20 m platforms along z with their tops at y = 0: A from
    /// z = 0 to 20 and B from z = 20 + gap to 40 + gap, both from x = −5 to 5. With 32 m tiles,
    /// A lies in tile (0, 0) and B reaches into tile (0, 1).
    class NavTestWorld
    {
    public:
        static constexpr float c_Dt = 1.0f / 60.0f;
        static constexpr float c_Gap = 4.0f;
        /// A link from A's far end to B's near end, inside tile (0, 0).
        static constexpr glm::vec3 c_LinkStart{0.0f, 0.0f, 19.5f};
        static constexpr glm::vec3 c_LinkEnd{0.0f, 0.0f, 24.5f};

        static NavMeshGeometry TwoPlatforms(float gap = c_Gap, float farHeight = 0.0f)
        {
            NavMeshGeometry geometry;
            geometry.AddBox({0.0f, -0.25f, 10.0f}, {5.0f, 0.25f, 10.0f});
            geometry.AddBox({0.0f, farHeight - 0.25f, 30.0f + gap}, {5.0f, 0.25f, 10.0f});
            return geometry;
        }

        /// Distance on the x–z plane. The mesh lies up to a cell height (0.1 m) above the ground it
        /// was voxelised from, so positions are compared across, not through, that.
        static float Across(const glm::vec3& a, const glm::vec3& b)
        {
            return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z));
        }

        explicit NavTestWorld(const NavMeshGeometry& geometry = TwoPlatforms(),
                              const NavMeshBuildSettings& settings = {}, const NavCrowdSettings& crowd = {})
        {
            const NavResult baked = Mesh.Bake(geometry, settings);
            EXPECT_TRUE(baked.Ok) << baked.Message;
            Crowd = std::make_unique<NavCrowd>(Mesh, crowd);
        }

        NavLinkId AddLink(const glm::vec3& start = c_LinkStart, const glm::vec3& end = c_LinkEnd,
                          bool bidirectional = true)
        {
            const NavLinkResult link = Mesh.AddLink({start, end, 0.0f, bidirectional});
            EXPECT_TRUE(link.Ok()) << link.Message;
            return link.Link;
        }

        void Step(int frames = 1)
        {
            for (int i = 0; i < frames; ++i)
                Crowd->Update(c_Dt);
        }

        /// Steps until `done` holds, checking before each step; the frames it took, or −1.
        int StepUntil(const std::function<bool()>& done, int maxFrames = 3600)
        {
            for (int frame = 0; frame <= maxFrames; ++frame)
            {
                if (done())
                    return frame;
                Crowd->Update(c_Dt);
            }
            return -1;
        }

        /// True once the agent has a destination behind it: the game's arrival test.
        bool Arrived(NavAgentId agent) const
        {
            return !Crowd->PathPending(agent) && Crowd->RemainingDistance(agent) <= Crowd->Params(agent).StoppingDistance &&
                   !Crowd->HasPath(agent);
        }

        NavMesh Mesh;
        std::unique_ptr<NavCrowd> Crowd;
    };
}
