/*
 * Moves agents over a baked mesh by planning whole routes itself and handing dtCrowd just the
 * current walkable leg. Sync rebuilds the crowd when the mesh generation changes and puts the
 * enabled slots back in. Plan aims the crowd at the first link's start or the route's end, and
 * CheckLeg watches that walk and begins a crossing or declares arrival. AdvanceTraversal carries
 * the agent over the link, after which FinishTraversal puts it back on the ground and plans again.
 */
#include "engine/nav/detail/NavCrowdImpl.h"

#include "engine/log/Log.h"
#include "engine/nav/detail/NavPolyFlags.h"

#include <DetourCommon.h>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>

namespace engine::detail
{
    namespace
    {
        // Detour's own reach for starting a link crossing, in agent radii.
        constexpr float c_LinkTriggerRadii = 2.25f;
        // Floor for thin agents: a radius of 0.03 m would give a reach of 0.0675 m and is raised
        // to 0.1 m, while a radius of 0.5 m gives 1.125 m. [Units: m]
        constexpr float c_MinLinkTrigger = 0.1f;
        /// How close to the destination counts as there when the stopping distance is 0. [Units: m]
        constexpr float c_ArrivalTolerance = 0.05f;
        // Within this many agent radii of the destination the agent heads straight for it.
        constexpr float c_FinalApproachRadii = 2.0f;
        constexpr float c_MinFinalApproach = 0.5f;

        // Sums the segments from `from` through the corners. A list that repeats `from` as its
        // first corner adds nothing for it, and an empty list gives 0.
        float PolylineLength(const glm::vec3& from, const std::vector<glm::vec3>& corners)
        {
            float length = 0.0f;
            glm::vec3 previous = from;
            for (const glm::vec3& corner : corners)
            {
                length += glm::distance(previous, corner);
                previous = corner;
            }
            return length;
        }

        glm::vec3 ToVec(const float* v) { return {v[0], v[1], v[2]}; }
    }

    NavCrowdImpl::NavCrowdImpl(NavMeshImpl& mesh, const NavCrowdSettings& settings) : Mesh(mesh), Settings(settings)
    {
        // dtCrowd sizes its agent pool from the first value and the cells of its proximity grid
        // from the second, so neither may be 0.
        Settings.MaxAgents = std::max(1, Settings.MaxAgents);
        Settings.MaxAgentRadius = std::max(0.01f, Settings.MaxAgentRadius);
    }

    // Makes room for the slots and for the scratch buffers that Plan and LegLength fill, so that
    // later planning need not grow them. Negative counts are taken as 0.
    void NavCrowdImpl::Reserve(int agents)
    {
        const auto room = static_cast<std::size_t>(std::max(agents, 0));
        Slots.reserve(room);
        FreeSlots.reserve(room);
        m_corridor.reserve(c_MaxCorridorPolys);
        m_corners.reserve(c_MaxCorridorPolys);
        m_cornerFlags.reserve(c_MaxCorridorPolys);
    }

    // ---------------------------------------------------------------------------------------------
    // Slots

    NavAgentSlot* NavCrowdImpl::Find(NavAgentId agent)
    {
        // An id outlives its agent, so the generation has to match as well: if slot 3 is released
        // at generation 1 and allocated again at 2, the id {3, 1} finds nothing. The returned
        // pointer holds until Allocate grows the vector.
        if (agent.Index >= Slots.size())
            return nullptr;
        NavAgentSlot& slot = Slots[agent.Index];
        return slot.Used && slot.Generation == agent.Generation ? &slot : nullptr;
    }

    const NavAgentSlot* NavCrowdImpl::Find(NavAgentId agent) const
    {
        // Casting const away is sound here because the other overload reads the slot and changes
        // nothing.
        return const_cast<NavCrowdImpl*>(this)->Find(agent);
    }

    NavAgentId NavCrowdImpl::Allocate()
    {
        std::uint32_t index = 0;
        if (!FreeSlots.empty())
        {
            index = FreeSlots.back();
            FreeSlots.pop_back();
        }
        else
        {
            index = static_cast<std::uint32_t>(Slots.size());
            Slots.emplace_back();
        }
        NavAgentSlot& slot = Slots[index];
        // Read before the slot is reset, which would put it back to 0 and let ids of earlier
        // agents match the new one. A brand-new slot starts at generation 1.
        const std::uint32_t generation = slot.Generation + 1;
        slot = NavAgentSlot{};
        slot.Used = true;
        slot.Generation = generation;
        return {index, generation};
    }

    void NavCrowdImpl::Release(NavAgentId agent)
    {
        // A second release of the same id ends here, since the slot is no longer in use; otherwise
        // its index would be queued twice and two agents would share one slot.
        NavAgentSlot* slot = Find(agent);
        if (!slot)
            return;
        if (slot->CrowdIndex >= 0)
            Crowd->removeAgent(slot->CrowdIndex);
        slot->CrowdIndex = -1;
        slot->Used = false;
        FreeSlots.push_back(agent.Index);
    }

    // ---------------------------------------------------------------------------------------------
    // The crowd and the mesh

    void NavCrowdImpl::Sync()
    {
        // The generation stands for a whole new bake. Calls between bakes end here and leave the
        // crowd and its agents as they are.
        if (Generation == Mesh.Generation)
            return;
        for (NavAgentSlot& slot : Slots)
        {
            if (!slot.Used || slot.CrowdIndex < 0)
                continue;
            // Has to be read while the old crowd, the index and the traversal are still there,
            // because CurrentPosition picks its source from them. An agent caught halfway over a
            // link keeps that point, and EnterCrowd looks for ground near it on the new mesh.
            slot.Position = CurrentPosition(slot);
            slot.CrowdIndex = -1;
            slot.Traversal = {};
            slot.Route.PlannedRevision = 0;
        }
        // The old crowd points into the old mesh: let it go first.
        Crowd.reset();
        Baked = Mesh.Baked;
        // Recorded before the crowd is set up, so a failed setup is not repeated until the
        // generation changes again. Until then enabled slots stay enabled outside the crowd.
        Generation = Mesh.Generation;
        if (!Baked)
            return;

        Crowd.reset(dtAllocCrowd());
        if (!Crowd || !Crowd->init(Settings.MaxAgents, Settings.MaxAgentRadius, Baked->Mesh.get()))
        {
            Log::Error("[NavCrowd] Detour could not set up the crowd");
            Crowd.reset();
            return;
        }
        // Sample counts of the adaptive velocity search, per avoidance quality from Low to High.
        struct Quality
        {
            unsigned char Divisions, Rings, Depth;
        };
        static constexpr std::array<Quality, 4> c_Qualities{{{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}}};
        // Copies the crowd's default set and changes four fields, so the other values, the horizon
        // time among them, are the same in all four sets. CheckLeg relies on this when it reads
        // the horizon from set 0 whatever the agent's quality.
        dtObstacleAvoidanceParams avoidance = *Crowd->getObstacleAvoidanceParams(0);
        for (std::size_t i = 0; i < c_Qualities.size(); ++i)
        {
            avoidance.velBias = 0.5f;
            avoidance.adaptiveDivs = c_Qualities[i].Divisions;
            avoidance.adaptiveRings = c_Qualities[i].Rings;
            avoidance.adaptiveDepth = c_Qualities[i].Depth;
            Crowd->setObstacleAvoidanceParams(static_cast<int>(i), &avoidance);
        }
        // The crowd walks the ground only; link crossings are ours.
        Crowd->getEditableFilter(0)->setIncludeFlags(c_GroundFlag);
        Crowd->getEditableFilter(0)->setExcludeFlags(c_LinkFlag);

        // Agents re-enter in slot order. One that finds the crowd full is switched off here, not
        // kept waiting.
        for (NavAgentSlot& slot : Slots)
            if (slot.Used && slot.Enabled)
                slot.Enabled = EnterCrowd(slot);
    }

    // Puts a slot into the crowd at its stored position; the result is what the slot's enabled
    // state should become. False means that the crowd had no room.
    bool NavCrowdImpl::EnterCrowd(NavAgentSlot& slot)
    {
        // Without a mesh the agent stays enabled and joins when one is baked.
        if (!Crowd)
            return true;
        glm::vec3 onMesh(0.0f);
        const dtPolyRef ref = Snap(slot.Position, onMesh);
        const glm::vec3 start = ref ? onMesh : slot.Position;
        // Cleared before CrowdParams reads it: an agent taken out near its goal would otherwise
        // come back without separation and avoidance.
        slot.FinalApproach = false;
        const dtCrowdAgentParams params = CrowdParams(slot);
        const int index = Crowd->addAgent(glm::value_ptr(start), &params);
        if (index < 0)
        {
            Log::Error("[NavCrowd] the crowd is full (" + std::to_string(Settings.MaxAgents) + " agents)");
            return false;
        }
        slot.CrowdIndex = index;
        // Our placement reaches further than the crowd's, so it decides whether the agent is on the mesh.
        Place(slot, ref, start);
        return true;
    }

    // Saves the position before the agent is removed, since it is read from the crowd's own data.
    // A crossing under way is dropped, and the agent stays where it had got to.
    void NavCrowdImpl::LeaveCrowd(NavAgentSlot& slot)
    {
        if (slot.CrowdIndex < 0)
            return;
        slot.Position = CurrentPosition(slot);
        Crowd->removeAgent(slot.CrowdIndex);
        slot.CrowdIndex = -1;
        slot.Traversal = {};
    }

    void NavCrowdImpl::ApplyParams(NavAgentSlot& slot)
    {
        // A slot outside the crowd needs no update, because EnterCrowd builds the parameters
        // afresh from the slot.
        if (slot.CrowdIndex < 0)
            return;
        const dtCrowdAgentParams params = CrowdParams(slot);
        Crowd->updateAgentParameters(slot.CrowdIndex, &params);
    }

    dtCrowdAgentParams NavCrowdImpl::CrowdParams(const NavAgentSlot& slot) const
    {
        const NavAgentParams& p = slot.Params;
        dtCrowdAgentParams params{};
        // The crowd was set up for radii up to this maximum, so a larger agent is cut down to it.
        params.radius = std::clamp(p.Radius, 0.0f, Settings.MaxAgentRadius);
        params.height = std::max(p.Height, 0.01f);
        params.maxAcceleration = std::max(p.Acceleration, 0.0f);
        params.maxSpeed = std::max(p.Speed, 0.0f);
        // Both ranges grow with the radius but treat it as at least 0.1 m. A radius of 0.5 m gives
        // 6 m and 15 m, and a radius of 0 still gives 1.2 m and 3 m.
        params.collisionQueryRange = std::max(params.radius, 0.1f) * 12.0f;
        params.pathOptimizationRange = std::max(params.radius, 0.1f) * 30.0f;
        params.separationWeight = 2.0f;
        params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
        // Near the destination the crowd slows the agent down while separation keeps pushing it
        // away from its neighbours, and the two can cancel out short of the goal; collisions
        // still keep agents apart there.
        if (!slot.FinalApproach)
            params.updateFlags |= DT_CROWD_SEPARATION;
        if (p.Avoidance != NavAvoidance::None && !slot.FinalApproach)
        {
            params.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
            // The value minus 1 is the index of the parameter set, so value 1 uses the first entry
            // that Sync filled.
            params.obstacleAvoidanceType = static_cast<unsigned char>(static_cast<int>(p.Avoidance) - 1);
        }
        // Filter 0 is the one Sync restricts to ground polygons, which keeps the crowd's own path
        // search off the links.
        params.queryFilterType = 0;
        return params;
    }

    void NavCrowdImpl::Place(NavAgentSlot& slot, dtPolyRef ref, const glm::vec3& position)
    {
        // What dtCrowd::addAgent does to a fresh agent, for one that is already in the crowd.
        dtCrowdAgent* agent = EditableAgent(slot);
        // Reduces the corridor to the one polygon under the agent. The fields below must be
        // cleared with it, since neighbours, corners and border segments all describe the old
        // place.
        agent->corridor.reset(ref, glm::value_ptr(position));
        agent->boundary.reset();
        agent->partial = false;
        agent->topologyOptTime = 0.0f;
        agent->targetReplanTime = 0.0f;
        agent->nneis = 0;
        agent->ncorners = 0;
        dtVset(agent->dvel, 0.0f, 0.0f, 0.0f);
        dtVset(agent->nvel, 0.0f, 0.0f, 0.0f);
        dtVset(agent->vel, 0.0f, 0.0f, 0.0f);
        dtVcopy(agent->npos, glm::value_ptr(position));
        agent->desiredSpeed = 0.0f;
        // Without a polygon the agent keeps its index but is not steered. Plan looks for ground
        // again when it meets a state other than walking.
        agent->state = ref ? DT_CROWDAGENT_STATE_WALKING : DT_CROWDAGENT_STATE_INVALID;
        Crowd->resetMoveTarget(slot.CrowdIndex);
    }

    dtPolyRef NavCrowdImpl::Snap(const glm::vec3& position, glm::vec3& onMesh) const
    {
        if (!Baked)
            return 0;
        // Searching with the ground filter keeps agents and goals from being put on a link's
        // polygon. `onMesh` stays untouched on a miss, so callers test the reference before using
        // it.
        return Baked->FindNearest(position, Mesh.Settings.QueryHalfExtents, Mesh.GroundFilter, onMesh);
    }

    const dtCrowdAgent* NavCrowdImpl::Agent(const NavAgentSlot& slot) const { return Crowd->getAgent(slot.CrowdIndex); }

    dtCrowdAgent* NavCrowdImpl::EditableAgent(const NavAgentSlot& slot) { return Crowd->getEditableAgent(slot.CrowdIndex); }

    // ---------------------------------------------------------------------------------------------
    // Routes

    void NavCrowdImpl::Plan(NavAgentSlot& slot)
    {
        NavAgentRoute& route = slot.Route;
        // Recorded even if planning fails below, so the route counts as planned for this revision.
        // The fields after it start out as a failed route without a link, which is what the early
        // returns leave behind.
        route.PlannedRevision = Mesh.Revision;
        route.Arrived = false;
        route.HasLink = false;
        route.TailLength = 0.0f;
        route.PlannedLength = 0.0f;
        route.Status = NavPathStatus::Failed;
        if (slot.CrowdIndex < 0 || !Baked)
            return;
        // Turns separation and avoidance back on, since the new route may be long and the last one
        // may have ended in its final approach.
        SetFinalApproach(slot, false);

        dtCrowdAgent* agent = EditableAgent(slot);
        glm::vec3 start = ToVec(agent->npos);
        dtPolyRef startRef = agent->corridor.getFirstPoly();
        // A tile rebuild or a walk off the mesh leaves the corridor's polygon stale: find it again.
        if (agent->state != DT_CROWDAGENT_STATE_WALKING || !Baked->Mesh->isValidPolyRef(startRef))
        {
            glm::vec3 onMesh(0.0f);
            startRef = Snap(start, onMesh);
            Place(slot, startRef, startRef ? onMesh : start);
            start = startRef ? onMesh : start;
        }
        glm::vec3 goal(0.0f);
        // The goal is snapped as well, so Destination can differ from Requested. Without ground
        // under the agent there is no point in looking for the goal.
        const dtPolyRef goalRef = startRef ? Snap(route.Requested, goal) : 0;
        bool partial = false;
        glm::vec3 reached(0.0f);
        if (goalRef == 0 ||
            !Baked->FindCorridor(startRef, start, goalRef, goal, Mesh.AllFilter, m_corridor, partial, reached))
        {
            // Without this the agent would go on walking to the target of its previous route.
            Crowd->resetMoveTarget(slot.CrowdIndex);
            return;
        }
        route.Destination = goal;
        route.Status = partial ? NavPathStatus::Partial : NavPathStatus::Complete;
        m_corners.clear();
        m_cornerFlags.clear();
        Baked->StraightPath(start, reached, m_corridor.data(), static_cast<int>(m_corridor.size()), m_corners,
                            m_cornerFlags);
        route.PlannedLength = PolylineLength(start, m_corners);

        // The crowd walks to the first link's start; the rest of the route only counts its length.
        for (std::size_t k = 1; k < m_corridor.size(); ++k)
        {
            // The search starts at the second polygon, because a link's direction is worked out
            // from the polygon before it.
            const dtMeshTile* tile = nullptr;
            const dtPoly* poly = nullptr;
            if (dtStatusFailed(Baked->Mesh->getTileAndPolyByRef(m_corridor[k], &tile, &poly)) ||
                poly->getType() != DT_POLYTYPE_OFFMESH_CONNECTION)
                continue;
            float linkStart[3];
            float linkEnd[3];
            // The end points are ordered by the polygon the route comes from, so a link walked
            // backwards has its start and end exchanged here.
            const dtOffMeshConnection* connection = Baked->Mesh->getOffMeshConnectionByRef(m_corridor[k]);
            if (!connection || dtStatusFailed(Baked->Mesh->getOffMeshConnectionPolyEndPoints(
                                   m_corridor[k - 1], m_corridor[k], linkStart, linkEnd)))
                break;
            route.HasLink = true;
            route.Link = {NavLinkId{connection->userId}, ToVec(linkStart), ToVec(linkEnd)};
            // The whole route has already been measured, so the buffers are free for the part
            // behind the link.
            m_corners.clear();
            m_cornerFlags.clear();
            if (k + 1 < m_corridor.size())
                Baked->StraightPath(route.Link.End, reached, m_corridor.data() + k + 1,
                                    static_cast<int>(m_corridor.size() - k - 1), m_corners, m_cornerFlags);
            // Example: a 4 m link followed by 6 m of ground gives 10 m here. CheckLeg later takes
            // the 4 m off again, which leaves 6 m as TailAfterEnd.
            route.TailLength = glm::distance(route.Link.Start, route.Link.End) + PolylineLength(route.Link.End, m_corners);
            // The target lies on the polygon before the link, the last one the crowd's ground
            // filter lets it reach.
            Crowd->requestMoveTarget(slot.CrowdIndex, m_corridor[k - 1], linkStart);
            return;
        }
        Crowd->requestMoveTarget(slot.CrowdIndex, m_corridor.back(), glm::value_ptr(reached));
    }

    void NavCrowdImpl::CheckLeg(NavAgentSlot& slot)
    {
        // Decides from the crowd's current corners what becomes of the leg: keep walking, start
        // crossing the link, or arrive. It needs a slot that is in the crowd.
        const dtCrowdAgent* agent = Agent(slot);
        if (agent->targetState == DT_CROWDAGENT_TARGET_FAILED)
        {
            slot.Route.Status = NavPathStatus::Failed;
            return;
        }
        if (agent->state != DT_CROWDAGENT_STATE_WALKING || agent->targetState != DT_CROWDAGENT_TARGET_VALID)
            return;
        // The crowd's corners run to the leg's end when it is near; the estimate from them is then
        // exact, and otherwise a lower bound.
        const glm::vec3 position = ToVec(agent->npos);
        // Detour drops corners the agent already stands on, so an empty list means it is at the
        // end, with an estimate of 0.
        bool seesEnd = agent->ncorners == 0;
        float estimate = 0.0f;
        glm::vec3 previous = position;
        for (int i = 0; i < agent->ncorners; ++i)
        {
            const glm::vec3 corner = ToVec(&agent->cornerVerts[i * 3]);
            estimate += glm::distance(previous, corner);
            previous = corner;
            // The last corner decides, as the loop overwrites the value; an end flag there means
            // the corners cover the whole leg.
            seesEnd = (agent->cornerFlags[i] & DT_STRAIGHTPATH_END) != 0;
        }
        if (slot.Route.HasLink)
        {
            const float trigger = std::max(c_MinLinkTrigger, c_LinkTriggerRadii * slot.Params.Radius);
            // A short estimate alone is not enough: without the end in view, it measures the way
            // to a bend and not to the link.
            if (!seesEnd || estimate > trigger)
                return;
            NavAgentTraversal& traversal = slot.Traversal;
            traversal.Phase = NavTraversalPhase::Approach;
            traversal.Link = slot.Route.Link;
            traversal.From = position;
            traversal.Position = position;
            traversal.Velocity = glm::vec3(0.0f);
            traversal.Elapsed = 0.0f;
            traversal.TailAfterEnd = slot.Route.TailLength - glm::distance(traversal.Link.Start, traversal.Link.End);
            // Out of the crowd's steering, but still in its grid so that others keep clear of it.
            Crowd->resetMoveTarget(slot.CrowdIndex);
            dtCrowdAgent* editable = EditableAgent(slot);
            editable->state = DT_CROWDAGENT_STATE_OFFMESH;
            editable->ncorners = 0;
            dtVset(editable->vel, 0.0f, 0.0f, 0.0f);
            dtVset(editable->dvel, 0.0f, 0.0f, 0.0f);
            dtVset(editable->nvel, 0.0f, 0.0f, 0.0f);
            return;
        }
        // Avoidance looks its horizon ahead: an agent within that much walking of a neighbour that
        // stands on its goal (an enemy closing on the waiting player) finds every way forward
        // blocked and stops there, so the final approach starts at least that far out, counted
        // from the neighbour's edge (its radius and the agent's own lie between the two centres).
        const float horizon = Crowd->getObstacleAvoidanceParams(0)->horizTime * slot.Params.Speed +
                              slot.Params.Radius + Settings.MaxAgentRadius;
        // Example: with a horizon of 2.5 s, a speed of 3 m/s, a radius of 0.5 m and a largest
        // radius of 1 m, the reach is 7.5 + 0.5 + 1 = 9 m, well above the other two limits.
        if (seesEnd && estimate <= std::max({c_MinFinalApproach, c_FinalApproachRadii * slot.Params.Radius, horizon}))
            SetFinalApproach(slot, true);
        const float threshold = std::max(slot.Params.StoppingDistance, c_ArrivalTolerance);
        if (estimate > threshold)
            return;
        // When the end is not in view the estimate may be too low, so the full leg is measured,
        // and only then because that costs a path query. With a threshold of 5 m, corners adding
        // up to 4 m pass the test above, but a leg of 12 m is refused here.
        if (seesEnd || LegLength(slot) <= threshold)
            Arrive(slot);
    }

    void NavCrowdImpl::Arrive(NavAgentSlot& slot)
    {
        slot.Route.Arrived = true;
        Crowd->resetMoveTarget(slot.CrowdIndex);
        // A hard stop: braking with the crowd's acceleration would carry the agent past its
        // stopping distance.
        dtCrowdAgent* agent = EditableAgent(slot);
        dtVset(agent->vel, 0.0f, 0.0f, 0.0f);
        dtVset(agent->nvel, 0.0f, 0.0f, 0.0f);
        agent->desiredSpeed = 0.0f;
    }

    void NavCrowdImpl::SetFinalApproach(NavAgentSlot& slot, bool on)
    {
        // Skips the parameter update when nothing changes, as CheckLeg asks for the final approach
        // again on later calls.
        if (slot.FinalApproach == on)
            return;
        slot.FinalApproach = on;
        ApplyParams(slot);
    }

    // ---------------------------------------------------------------------------------------------
    // Link crossings

    void NavCrowdImpl::AdvanceTraversal(NavAgentSlot& slot, float dt)
    {
        NavAgentTraversal& traversal = slot.Traversal;
        const float speed = std::max(slot.Params.Speed, 0.0f);
        const glm::vec3 previous = traversal.Position;
        float time = dt;
        if (traversal.Phase == NavTraversalPhase::Approach)
        {
            const float distance = glm::distance(traversal.From, traversal.Link.Start);
            // Worked out from the time spent in the phase, not step by step. At 4 m/s, 1 m from
            // the start, with 0.2 s elapsed and a step of 0.1 s, this is 1.2 m: the start is
            // reached and 0.05 s are left over.
            const float travelled = speed * (traversal.Elapsed + time);
            if (travelled >= distance)
            {
                // Whatever time is left over after reaching the start goes into the crossing.
                time = speed > 0.0f ? (travelled - distance) / speed : 0.0f;
                // The change of phase lets the block below run in the same call. Without auto
                // traversal that block is skipped and the agent waits at the link's start.
                traversal.Phase = NavTraversalPhase::OnLink;
                traversal.Elapsed = 0.0f;
                traversal.Position = traversal.Link.Start;
            }
            else
            {
                traversal.Elapsed += time;
                traversal.Position = glm::mix(traversal.From, traversal.Link.Start, travelled / distance);
                time = 0.0f;
            }
        }
        if (traversal.Phase == NavTraversalPhase::OnLink && slot.Params.AutoTraverseOffMeshLinks)
        {
            traversal.Elapsed += time;
            const float length = glm::distance(traversal.Link.Start, traversal.Link.End);
            // A link of no length counts as crossed at once, which avoids a division by 0.
            const float progress = length > 0.0f ? speed * traversal.Elapsed / length : 1.0f;
            if (progress >= 1.0f)
            {
                FinishTraversal(slot);
                // Has to leave here: the traversal has been cleared and the agent placed, and the
                // lines below would overwrite its position with the cleared one.
                return;
            }
            traversal.Position = slot.Params.LinkTraversalCurve
                                     ? slot.Params.LinkTraversalCurve(traversal.Link.Start, traversal.Link.End, progress)
                                     : glm::mix(traversal.Link.Start, traversal.Link.End, progress);
        }
        // Taken from the distance really covered, so it also fits a custom curve; an agent held at
        // the link's start gets 0.
        traversal.Velocity = (traversal.Position - previous) / dt;
        dtVcopy(EditableAgent(slot)->npos, glm::value_ptr(traversal.Position));
    }

    void NavCrowdImpl::FinishTraversal(NavAgentSlot& slot)
    {
        // Copied first, because the next line clears the traversal it comes from.
        const glm::vec3 end = slot.Traversal.Link.End;
        slot.Traversal = {};
        glm::vec3 onMesh(0.0f);
        const dtPolyRef ref = Snap(end, onMesh);
        // Must come before Plan, which starts from the agent's position and polygon in the crowd.
        // Planning again from here finds the next link, so a route over several links is walked
        // one leg at a time.
        Place(slot, ref, ref ? onMesh : end);
        if (slot.Route.Active)
            Plan(slot);
    }

    // ---------------------------------------------------------------------------------------------
    // Queries

    glm::vec3 NavCrowdImpl::CurrentPosition(const NavAgentSlot& slot) const
    {
        // The traversal goes first, as it leads the movement while the agent still holds a crowd
        // index. The stored position is used only outside the crowd.
        if (slot.IsTraversing())
            return slot.Traversal.Position;
        if (slot.CrowdIndex >= 0)
            return ToVec(Agent(slot)->npos);
        return slot.Position;
    }

    bool NavCrowdImpl::IsCrowdPlanning(const NavAgentSlot& slot) const
    {
        if (slot.CrowdIndex < 0)
            return false;
        const dtCrowdAgent* agent = Agent(slot);
        // A replan keeps the old corridor walking; only a first plan leaves the agent without one.
        const bool planning = agent->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
                              agent->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
                              agent->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
        return planning && !agent->targetReplan;
    }

    float NavCrowdImpl::LegLength(const NavAgentSlot& slot) const
    {
        // Measures the rest of the leg along the crowd's own corridor, round every bend. It
        // overwrites the scratch corners that Plan uses too, so their contents do not survive a
        // call.
        const dtCrowdAgent* agent = Agent(slot);
        const dtPathCorridor& corridor = agent->corridor;
        m_corners.clear();
        m_cornerFlags.clear();
        const glm::vec3 position = ToVec(agent->npos);
        Baked->StraightPath(position, ToVec(corridor.getTarget()), corridor.getPath(), corridor.getPathCount(),
                            m_corners, m_cornerFlags);
        return PolylineLength(position, m_corners);
    }
}
