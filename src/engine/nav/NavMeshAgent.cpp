#include "engine/nav/NavMeshAgent.h"

#include "engine/log/Log.h"
#include "engine/nav/NavCrowd.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include <string>

namespace engine
{
    namespace
    {
        /// A transform that strays further than this across the ground from where the agent put
        /// it was moved by hand; below it is rounding in the parents' matrices. [Units: m]
        constexpr float c_MovedByHandTolerance = 1e-3f;
        /// Slower than this the agent keeps its heading instead of turning to noise. [Units: m/s]
        constexpr float c_TurnSpeed = 0.05f;

        float Across(const Vector3& a, const Vector3& b) { return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z)); }
    }

    // ---------------------------------------------------------------------------------------------
    // Settings

    void NavMeshAgent::SetSpeed(float speed)
    {
        m_speed = speed;
        PushParams();
    }

    void NavMeshAgent::SetAcceleration(float acceleration)
    {
        m_acceleration = acceleration;
        PushParams();
    }

    void NavMeshAgent::SetStoppingDistance(float distance)
    {
        m_stoppingDistance = distance;
        PushParams();
    }

    void NavMeshAgent::SetRadius(float radius)
    {
        m_radius = radius;
        PushParams();
    }

    void NavMeshAgent::SetHeight(float height)
    {
        m_height = height;
        PushParams();
    }

    void NavMeshAgent::SetAutoTraverseOffMeshLink(bool enabled)
    {
        m_autoTraverseOffMeshLink = enabled;
        PushParams();
    }

    void NavMeshAgent::SetUpdatePosition(bool enabled)
    {
        // Switched back on, the transform goes back to where the agent stands.
        if (enabled && !m_updatePosition)
            m_writeNext = true;
        m_updatePosition = enabled;
    }

    void NavMeshAgent::SetStopped(bool stopped)
    {
        m_isStopped = stopped;
        PushParams();
    }

    NavAgentParams NavMeshAgent::CrowdParams() const
    {
        NavAgentParams params;
        // A stopped agent brakes with its acceleration and holds, its route kept, links included.
        params.Speed = m_isStopped ? 0.0f : m_speed;
        params.Acceleration = m_acceleration;
        params.StoppingDistance = m_stoppingDistance;
        params.Radius = m_radius;
        params.Height = m_height;
        params.AutoTraverseOffMeshLinks = m_autoTraverseOffMeshLink;
        return params;
    }

    void NavMeshAgent::PushParams()
    {
        // Settings are the agent's own and go along to a new mesh: no need to wait for a bake.
        if (NavCrowd* crowd = ActiveCrowd(false))
            crowd->SetParams(m_agent, CrowdParams());
    }

    NavCrowd* NavMeshAgent::ActiveCrowd(bool newestMesh) const
    {
        if (!m_agent.IsValid())
            return nullptr;
        NavigationSystem* system = NavigationSystem::Existing();
        if (!system)
            return nullptr;
        NavCrowd& crowd = newestMesh ? system->CrowdFor(*this) : *system->m_crowd;
        return crowd.Contains(m_agent) ? &crowd : nullptr;
    }

    // ---------------------------------------------------------------------------------------------
    // Routes

    bool NavMeshAgent::SetDestination(const Vector3& destination)
    {
        NavCrowd* crowd = ActiveCrowd();
        if (!crowd || !crowd->IsOnNavMesh(m_agent))
        {
            ReportNotOnMesh("SetDestination");
            return false;
        }
        return crowd->SetDestination(m_agent, destination);
    }

    Vector3 NavMeshAgent::GetDestination() const
    {
        const NavCrowd* crowd = ActiveCrowd();
        return crowd ? crowd->Destination(m_agent) : GetTransform().GetPosition();
    }

    void NavMeshAgent::ResetPath()
    {
        // Dropping the route is the agent's own business too.
        if (NavCrowd* crowd = ActiveCrowd(false))
            crowd->ResetPath(m_agent);
    }

    float NavMeshAgent::GetRemainingDistance() const
    {
        const NavCrowd* crowd = ActiveCrowd();
        return crowd ? crowd->RemainingDistance(m_agent) : 0.0f;
    }

    bool NavMeshAgent::HasPath() const
    {
        const NavCrowd* crowd = ActiveCrowd();
        return crowd && crowd->HasPath(m_agent);
    }

    bool NavMeshAgent::PathPending() const
    {
        const NavCrowd* crowd = ActiveCrowd();
        return crowd && crowd->PathPending(m_agent);
    }

    NavPathStatus NavMeshAgent::GetPathStatus() const
    {
        const NavCrowd* crowd = ActiveCrowd();
        return crowd ? crowd->PathStatus(m_agent) : NavPathStatus::Failed;
    }

    Vector3 NavMeshAgent::GetVelocity() const
    {
        const NavCrowd* crowd = ActiveCrowd();
        return crowd ? crowd->Velocity(m_agent) : Vector3(0.0f);
    }

    Vector3 NavMeshAgent::GetNextPosition() const
    {
        const NavCrowd* crowd = ActiveCrowd();
        return crowd ? crowd->Position(m_agent) : GetTransform().GetPosition();
    }

    bool NavMeshAgent::IsOnNavMesh() const
    {
        const NavCrowd* crowd = ActiveCrowd();
        return crowd && crowd->IsOnNavMesh(m_agent);
    }

    bool NavMeshAgent::IsOnOffMeshLink() const
    {
        const NavCrowd* crowd = ActiveCrowd();
        return crowd && crowd->IsOnOffMeshLink(m_agent);
    }

    NavOffMeshLinkData NavMeshAgent::GetCurrentOffMeshLinkData() const
    {
        const NavCrowd* crowd = ActiveCrowd();
        if (!crowd)
            return {};
        return crowd->CurrentOffMeshLink(m_agent).value_or(NavOffMeshLinkData{});
    }

    bool NavMeshAgent::CompleteOffMeshLink()
    {
        NavCrowd* crowd = ActiveCrowd();
        return crowd && crowd->CompleteOffMeshLink(m_agent);
    }

    bool NavMeshAgent::Warp(const Vector3& position)
    {
        NavCrowd* crowd = ActiveCrowd();
        if (!crowd)
        {
            ReportNotOnMesh("Warp");
            return false;
        }
        if (!crowd->Warp(m_agent, position))
            return false;
        m_agentPosition = crowd->Position(m_agent);
        if (m_updatePosition)
        {
            Transform& transform = GetTransform();
            transform.SetPosition(m_agentPosition);
            m_syncedPosition = transform.GetPosition();
        }
        return true;
    }

    void NavMeshAgent::ReportNotOnMesh(const char* call) const
    {
        Log::Warning("[NavMeshAgent] \"" + GetGameObject().GetName() + "\": " + call +
                     " needs an enabled agent on the navigation mesh");
    }

    // ---------------------------------------------------------------------------------------------
    // Lifecycle and the system's frame

    void NavMeshAgent::OnEnable()
    {
        NavigationSystem& system = NavigationSystem::Get();
        const Vector3 position = GetTransform().GetPosition();
        m_agent = system.Crowd().AddAgent(position, CrowdParams());
        m_agentPosition = system.Crowd().Position(m_agent);
        m_syncedPosition = position;
        // The agent was snapped onto the mesh: the transform follows at the next update.
        m_writeNext = true;
        system.AddAgent(*this);
    }

    void NavMeshAgent::OnDisable()
    {
        if (!m_agent.IsValid())
            return;
        if (NavigationSystem* system = NavigationSystem::Existing())
        {
            system->RemoveAgent(*this);
            // Leaving needs no new ground: an agent switched off does not wait for a bake.
            if (system->m_crowd->Contains(m_agent))
                system->m_crowd->RemoveAgent(m_agent);
        }
        m_agent = {};
    }

    void NavMeshAgent::OnDestroy() { OnDisable(); }

    void NavMeshAgent::FollowTransform(NavCrowd& crowd)
    {
        // On a link the transform is the caller's until the crossing is completed.
        if (!m_updatePosition || !crowd.IsOnNavMesh(m_agent) || crowd.IsOnOffMeshLink(m_agent))
            return;
        const Vector3 position = GetTransform().GetPosition();
        if (Across(position, m_syncedPosition) <= c_MovedByHandTolerance)
            return;
        // Tried once per move: a transform put beside the mesh is left there (the warp is logged).
        m_syncedPosition = position;
        crowd.Warp(m_agent, position);
    }

    void NavMeshAgent::WriteTransform(NavCrowd& crowd, float dt)
    {
        Transform& transform = GetTransform();
        const Vector3 position = crowd.Position(m_agent);
        // Only a move of the agent is written, so that a transform moved by hand on a link stays.
        if (position != m_agentPosition || m_writeNext)
        {
            m_agentPosition = position;
            if (m_updatePosition)
            {
                transform.SetPosition(position);
                m_syncedPosition = transform.GetPosition();
                m_writeNext = false;
            }
        }
        if (!m_updateRotation || dt <= 0.0f)
            return;
        Vector3 heading = crowd.Velocity(m_agent);
        heading.y = 0.0f;
        const float speed = glm::length(heading);
        if (speed < c_TurnSpeed)
            return;
        const Quaternion current = transform.GetRotation();
        const Quaternion target = math::LookRotation(heading / speed);
        const float angle = math::Angle(current, target);
        const float step = m_angularSpeed * dt;
        if (angle <= 0.0f)
            return;
        transform.SetRotation(angle <= step ? target : math::Slerp(current, target, step / angle));
    }
}
