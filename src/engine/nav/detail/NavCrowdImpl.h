#pragma once

#include "engine/nav/NavAgentId.h"
#include "engine/nav/NavCrowdSettings.h"
#include "engine/nav/detail/NavAgentSlot.h"
#include "engine/nav/detail/NavBakedMesh.h"
#include "engine/nav/detail/NavMeshImpl.h"

#include <DetourCrowd.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace engine::detail
{
    struct DetourCrowdDeleter
    {
        void operator()(dtCrowd* crowd) const { dtFreeCrowd(crowd); }
    };

    /// State behind `NavCrowd`: the agents, the Detour crowd and the mesh it was set up over.
    class NavCrowdImpl
    {
    public:
        NavCrowdImpl(NavMeshImpl& mesh, const NavCrowdSettings& settings);
        void Reserve(int agents);

        NavAgentSlot* Find(NavAgentId agent);
        const NavAgentSlot* Find(NavAgentId agent) const;
        NavAgentId Allocate();
        void Release(NavAgentId agent);

        /// Follows the mesh to a new bake: sets the crowd up again and puts the enabled agents back.
        void Sync();
        bool EnterCrowd(NavAgentSlot& slot);
        void LeaveCrowd(NavAgentSlot& slot);
        void ApplyParams(NavAgentSlot& slot);
        dtCrowdAgentParams CrowdParams(const NavAgentSlot& slot) const;
        /// Puts the crowd agent at a point of polygon `ref` (0: off the mesh), still and without a target.
        void Place(NavAgentSlot& slot, dtPolyRef ref, const glm::vec3& position);
        /// Plans the route from where the agent stands and starts the crowd on its first leg.
        void Plan(NavAgentSlot& slot);
        /// After a crowd step: starts a link crossing or ends the walk when the leg is done.
        void CheckLeg(NavAgentSlot& slot);
        void AdvanceTraversal(NavAgentSlot& slot, float dt);
        void FinishTraversal(NavAgentSlot& slot);

        glm::vec3 CurrentPosition(const NavAgentSlot& slot) const;
        bool IsCrowdPlanning(const NavAgentSlot& slot) const;
        /// Length of the crowd's current leg, along its corridor. [Units: m]
        float LegLength(const NavAgentSlot& slot) const;
        dtPolyRef Snap(const glm::vec3& position, glm::vec3& onMesh) const;

        NavMeshImpl& Mesh;
        NavCrowdSettings Settings;
        std::shared_ptr<NavBakedMesh> Baked;
        std::unique_ptr<dtCrowd, DetourCrowdDeleter> Crowd;
        std::uint64_t Generation = 0;
        std::vector<NavAgentSlot> Slots;
        std::vector<std::uint32_t> FreeSlots;

    private:
        const dtCrowdAgent* Agent(const NavAgentSlot& slot) const;
        dtCrowdAgent* EditableAgent(const NavAgentSlot& slot);
        void Arrive(NavAgentSlot& slot);
        void SetFinalApproach(NavAgentSlot& slot, bool on);

        // Scratch for path lengths, kept to avoid allocating every frame.
        mutable std::vector<dtPolyRef> m_corridor;
        mutable std::vector<glm::vec3> m_corners;
        mutable std::vector<unsigned char> m_cornerFlags;
    };
}
