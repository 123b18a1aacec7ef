/*
 * Steers agents over a navigation mesh by pairing a Detour crowd with routes that are planned here
 * and may cross off-mesh links. Callers hold handles, and each call looks up the agent's slot,
 * which carries its settings, route and link crossing. SetDestination stores and plans a route;
 * Update then plans outdated routes again, moves the crowd, and advances crossings or checks route
 * legs. An agent can exist without being in the crowd, in which case its CrowdIndex is negative.
 * Queries given a stale handle return a neutral value, while calls that change an agent also log
 * an error.
 */
#include "engine/nav/NavCrowd.h"

#include "engine/log/Log.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/detail/NavCrowdImpl.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <limits>
#include <string>

namespace engine
{
    using detail::NavAgentSlot;
    using detail::NavTraversalPhase;

    namespace
    {
        // RemainingDistance returns this while no length can be given; being infinite, it never
        // passes a test for being close enough.
        constexpr float c_Unknown = std::numeric_limits<float>::infinity();

        void ReportUnknown(const char* call)
        {
            Log::Error(std::string("[NavCrowd] ") + call + ": unknown agent");
        }

        /// The agent's slot for a mutating call, after following the mesh; reports a stale id.
        NavAgentSlot* Prepare(detail::NavCrowdImpl& impl, NavAgentId agent, const char* call)
        {
            // Runs before the lookup, and even when the handle turns out to be stale, so the
            // caller works on a slot that already matches the current mesh.
            impl.Sync();
            NavAgentSlot* slot = impl.Find(agent);
            if (!slot)
                ReportUnknown(call);
            return slot;
        }
    }

    NavCrowd::NavCrowd(NavMesh& mesh, const NavCrowdSettings& settings)
        : m_impl(std::make_unique<detail::NavCrowdImpl>(*mesh.m_impl, settings))
    {
        m_impl->Sync();
    }

    // Defined here, where NavCrowdImpl is a complete type and can be destroyed.
    NavCrowd::~NavCrowd() = default;

    NavAgentId NavCrowd::AddAgent(const glm::vec3& position, const NavAgentParams& params)
    {
        m_impl->Sync();
        const NavAgentId id = m_impl->Allocate();
        NavAgentSlot& slot = *m_impl->Find(id);
        // EnterCrowd receives nothing but the slot, so settings and position must be in place
        // before it runs.
        slot.Params = params;
        slot.Position = position;
        // Failing to enter the crowd does not fail the call: the handle is valid but the agent is
        // disabled. Callers can check IsEnabled and try again with SetEnabled.
        slot.Enabled = m_impl->EnterCrowd(slot);
        return id;
    }

    void NavCrowd::RemoveAgent(NavAgentId agent)
    {
        if (!m_impl->Find(agent))
        {
            ReportUnknown("RemoveAgent");
            return;
        }
        m_impl->Release(agent);
    }

    bool NavCrowd::Contains(NavAgentId agent) const { return m_impl->Find(agent) != nullptr; }

    int NavCrowd::AgentCount() const
    {
        // Released slots stay in the list for reuse, so 10 slots with 3 free make 7 agents.
        // Disabled agents keep their slot and are counted.
        return static_cast<int>(m_impl->Slots.size() - m_impl->FreeSlots.size());
    }

    void NavCrowd::Reserve(int agents) { m_impl->Reserve(agents); }

    void NavCrowd::SetParams(NavAgentId agent, const NavAgentParams& params)
    {
        NavAgentSlot* slot = m_impl->Find(agent);
        if (!slot)
            return ReportUnknown("SetParams");
        // This test only warns and does not reject the call; the new settings are stored and
        // applied either way.
        if (params.Radius > m_impl->Settings.MaxAgentRadius)
            Log::Warning("[NavCrowd] agent radius " + std::to_string(params.Radius) +
                         " is above the crowd's maximum; it is clamped");
        slot->Params = params;
        m_impl->ApplyParams(*slot);
    }

    const NavAgentParams& NavCrowd::Params(NavAgentId agent) const
    {
        // A stale handle reads as default settings and logs nothing, so callers that must tell the
        // difference should ask Contains first.
        static const NavAgentParams s_defaults;
        const NavAgentSlot* slot = m_impl->Find(agent);
        return slot ? slot->Params : s_defaults;
    }

    void NavCrowd::SetSpeed(NavAgentId agent, float speed)
    {
        // Works on a copy and goes through SetParams, so the change also reaches the crowd. With a
        // stale handle the copy holds defaults, and SetParams reports the error under its own name
        // and changes nothing. The two setters below work the same way.
        NavAgentParams params = Params(agent);
        params.Speed = speed;
        SetParams(agent, params);
    }

    void NavCrowd::SetStoppingDistance(NavAgentId agent, float distance)
    {
        NavAgentParams params = Params(agent);
        params.StoppingDistance = distance;
        SetParams(agent, params);
    }

    void NavCrowd::SetAutoTraverseOffMeshLinks(NavAgentId agent, bool enabled)
    {
        NavAgentParams params = Params(agent);
        params.AutoTraverseOffMeshLinks = enabled;
        SetParams(agent, params);
    }

    // Returns whether the agent ended up in the requested state, so asking for the present state
    // succeeds without any work, and enabling fails when the agent cannot enter the crowd.
    bool NavCrowd::SetEnabled(NavAgentId agent, bool enabled)
    {
        NavAgentSlot* slot = Prepare(*m_impl, agent, "SetEnabled");
        if (!slot)
            return false;
        if (slot->Enabled == enabled)
            return true;
        if (!enabled)
        {
            m_impl->LeaveCrowd(*slot);
            // Disabling forgets the route, so the agent needs a new SetDestination after it is
            // enabled again.
            slot->Route = {};
            slot->Enabled = false;
            return true;
        }
        slot->Enabled = m_impl->EnterCrowd(*slot);
        return slot->Enabled;
    }

    bool NavCrowd::IsEnabled(NavAgentId agent) const
    {
        const NavAgentSlot* slot = m_impl->Find(agent);
        return slot && slot->Enabled;
    }

    bool NavCrowd::SetDestination(NavAgentId agent, const glm::vec3& destination)
    {
        NavAgentSlot* slot = Prepare(*m_impl, agent, "SetDestination");
        if (!slot)
            return false;
        if (!IsOnNavMesh(agent))
        {
            Log::Warning("[NavCrowd] SetDestination: the agent is not enabled on the navigation mesh");
            return false;
        }
        glm::vec3 goal(0.0f);
        // The route has not been touched yet, so a destination with no mesh nearby leaves the
        // agent on its earlier route.
        if (m_impl->Snap(destination, goal) == 0)
            return false;
        detail::NavAgentRoute& route = slot->Route;
        // The same destination again changes nothing: planning anew would drop the final approach
        // and hand the agent back to the crowd's separation, which can hold it short for ever.
        if (route.Active && !route.Arrived && !slot->IsTraversing() && route.PlannedRevision == m_impl->Mesh.Revision &&
            route.Requested == destination)
            return true;
        // Requested keeps the caller's exact point for the repeat test above, while Destination
        // holds the point snapped to the mesh, which Destination() reports. During a crossing the
        // plan is put off by zeroing PlannedRevision, which marks the route as outdated for the
        // check in Update.
        route.Active = true;
        route.Arrived = false;
        route.Requested = destination;
        route.Destination = goal;
        // A link once entered is crossed to its end; the new route starts from there.
        if (slot->IsTraversing())
            route.PlannedRevision = 0;
        else
            m_impl->Plan(*slot);
        return true;
    }

    void NavCrowd::ResetPath(NavAgentId agent)
    {
        NavAgentSlot* slot = m_impl->Find(agent);
        if (!slot)
            return ReportUnknown("ResetPath");
        // Only the flags are cleared, so Destination() still returns the last goal.
        slot->Route.Active = false;
        slot->Route.Arrived = false;
        // An agent on a link is left to finish its crossing, so the crowd's target is not reset
        // under it.
        if (slot->CrowdIndex >= 0 && !slot->IsTraversing())
            m_impl->Crowd->resetMoveTarget(slot->CrowdIndex);
    }

    bool NavCrowd::Warp(NavAgentId agent, const glm::vec3& position)
    {
        NavAgentSlot* slot = Prepare(*m_impl, agent, "Warp");
        if (!slot)
            return false;
        // Outside the crowd the position is stored as given, without a test against the mesh, and
        // the call succeeds.
        if (slot->CrowdIndex < 0)
        {
            slot->Position = position;
            return true;
        }
        glm::vec3 onMesh(0.0f);
        const dtPolyRef ref = m_impl->Snap(position, onMesh);
        // On failure the agent stays where it was, with its route and any crossing intact.
        if (ref == 0)
        {
            Log::Warning("[NavCrowd] Warp: no navigation mesh near the position");
            return false;
        }
        // The crossing is dropped first, since the agent has left the link. Place must come before
        // Plan, because the new route starts at the new position.
        slot->Traversal = {};
        m_impl->Place(*slot, ref, onMesh);
        if (slot->Route.Active)
            m_impl->Plan(*slot);
        return true;
    }

    bool NavCrowd::CompleteOffMeshLink(NavAgentId agent)
    {
        NavAgentSlot* slot = Prepare(*m_impl, agent, "CompleteOffMeshLink");
        if (!slot)
            return false;
        // Refused during the approach to a link as well; only an agent already on the link can be
        // finished.
        if (slot->Traversal.Phase != NavTraversalPhase::OnLink)
            return false;
        m_impl->FinishTraversal(*slot);
        return true;
    }

    glm::vec3 NavCrowd::Position(NavAgentId agent) const
    {
        const NavAgentSlot* slot = m_impl->Find(agent);
        return slot ? m_impl->CurrentPosition(*slot) : glm::vec3(0.0f);
    }

    glm::vec3 NavCrowd::Velocity(NavAgentId agent) const
    {
        const NavAgentSlot* slot = m_impl->Find(agent);
        if (!slot || slot->CrowdIndex < 0)
            return glm::vec3(0.0f);
        // Crossings are moved by AdvanceTraversal, so the velocity comes from the crossing and not
        // from the crowd agent.
        if (slot->IsTraversing())
            return slot->Traversal.Velocity;
        const float* v = m_impl->Crowd->getAgent(slot->CrowdIndex)->vel;
        return {v[0], v[1], v[2]};
    }

    glm::vec3 NavCrowd::Destination(NavAgentId agent) const
    {
        const NavAgentSlot* slot = m_impl->Find(agent);
        return slot ? slot->Route.Destination : glm::vec3(0.0f);
    }

    float NavCrowd::RemainingDistance(NavAgentId agent) const
    {
        const NavAgentSlot* slot = m_impl->Find(agent);
        // Zero also covers a stale handle, a disabled agent and one without a destination, so it
        // does not prove arrival by itself.
        if (!slot || !slot->Enabled || !slot->Route.Active || slot->Route.Arrived)
            return 0.0f;
        const detail::NavAgentTraversal& traversal = slot->Traversal;
        // Adds the way to the link's start, the link and the route behind it: 2 m, 5 m and 10 m
        // give 17 m. Once on the link with 3 m left, the result is 13 m. The link counts as a
        // straight line even when a curve shapes the crossing.
        if (traversal.Phase == NavTraversalPhase::Approach)
            return glm::distance(traversal.Position, traversal.Link.Start) +
                   glm::distance(traversal.Link.Start, traversal.Link.End) + traversal.TailAfterEnd;
        if (traversal.Phase == NavTraversalPhase::OnLink)
            return glm::distance(traversal.Position, traversal.Link.End) + traversal.TailAfterEnd;
        if (slot->Route.Status == NavPathStatus::Failed || PathPending(agent))
            return c_Unknown;
        // Our route is planned at once; the crowd takes an update to plan its first leg.
        if (m_impl->IsCrowdPlanning(*slot))
            return slot->Route.PlannedLength;
        // The crowd knows only the leg up to the next link, so the rest is added from the plan: a
        // leg of 4 m and a tail of 6 m give 10 m.
        return m_impl->LegLength(*slot) + (slot->Route.HasLink ? slot->Route.TailLength : 0.0f);
    }

    bool NavCrowd::HasPath(NavAgentId agent) const
    {
        const NavAgentSlot* slot = m_impl->Find(agent);
        if (!slot || !slot->Enabled || !slot->Route.Active || slot->Route.Arrived)
            return false;
        // A crossing counts as a path whatever the status says, because the agent completes it in
        // any case.
        return slot->IsTraversing() || slot->Route.Status != NavPathStatus::Failed;
    }

    bool NavCrowd::PathPending(NavAgentId agent) const
    {
        const NavAgentSlot* slot = m_impl->Find(agent);
        if (!slot || !slot->Enabled || !slot->Route.Active || slot->Route.Arrived || slot->IsTraversing())
            return false;
        // A route is pending when the mesh has changed since it was planned; the next Update plans
        // it again.
        return slot->Route.PlannedRevision != m_impl->Mesh.Revision;
    }

    NavPathStatus NavCrowd::PathStatus(NavAgentId agent) const
    {
        const NavAgentSlot* slot = m_impl->Find(agent);
        // While PathPending is true this is still the result of the older plan. Failed also stands
        // for a stale handle or no active destination.
        return slot && slot->Route.Active ? slot->Route.Status : NavPathStatus::Failed;
    }

    bool NavCrowd::IsOnNavMesh(NavAgentId agent) const
    {
        const NavAgentSlot* slot = m_impl->Find(agent);
        if (!slot || !slot->Enabled || slot->CrowdIndex < 0)
            return false;
        // A crossing agent counts as being on the mesh, which lets SetDestination accept a new
        // goal in the middle of a link.
        return slot->IsTraversing() ||
               m_impl->Crowd->getAgent(slot->CrowdIndex)->state == DT_CROWDAGENT_STATE_WALKING;
    }

    bool NavCrowd::IsOnOffMeshLink(NavAgentId agent) const
    {
        const NavAgentSlot* slot = m_impl->Find(agent);
        return slot && slot->Traversal.Phase == NavTraversalPhase::OnLink;
    }

    std::optional<NavOffMeshLinkData> NavCrowd::CurrentOffMeshLink(NavAgentId agent) const
    {
        if (!IsOnOffMeshLink(agent))
            return std::nullopt;
        // Find cannot return null here, since the test above already found the slot.
        return m_impl->Find(agent)->Traversal.Link;
    }

    void NavCrowd::Update(float dt)
    {
        // A zero, negative, infinite or NaN step is ignored entirely, so it cannot corrupt
        // positions.
        if (!std::isfinite(dt) || dt <= 0.0f)
            return;
        m_impl->Sync();
        if (!m_impl->Crowd)
            return;
        // Routes planned on an older revision of the mesh (a link came or went) are planned again
        // before the crowd moves, in slot order so that runs repeat.
        for (NavAgentSlot& slot : m_impl->Slots)
            if (slot.Used && slot.CrowdIndex >= 0 && slot.Route.Active && !slot.Route.Arrived &&
                !slot.IsTraversing() && slot.Route.PlannedRevision != m_impl->Mesh.Revision)
                m_impl->Plan(slot);

        // Runs after planning so that agents move on current routes, and before the loop below so
        // that legs are checked against the new positions.
        m_impl->Crowd->update(dt, nullptr);

        for (NavAgentSlot& slot : m_impl->Slots)
        {
            if (!slot.Used || slot.CrowdIndex < 0)
                continue;
            // An agent gets one of the two in an update: a crossing advances by dt, while a
            // walking agent with an unfinished route has its leg checked.
            if (slot.IsTraversing())
                m_impl->AdvanceTraversal(slot, dt);
            else if (slot.Route.Active && !slot.Route.Arrived)
                m_impl->CheckLeg(slot);
        }
    }
}
