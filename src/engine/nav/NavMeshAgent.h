#pragma once

#include "engine/math/Math.h"
#include "engine/nav/NavAgentId.h"
#include "engine/nav/NavAgentParams.h"
#include "engine/nav/NavOffMeshLinkData.h"
#include "engine/nav/NavPath.h"
#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"

namespace engine
{
    class NavCrowd;

    /// Walks its object over the navigation mesh, in the scene's shared crowd.
    ///
    /// While the component is enabled on an active object it is an agent of the
    /// `NavigationSystem`'s crowd; switched off it leaves the crowd and forgets its destination,
    /// and switched on again it starts from where its transform stands. The system moves the agent
    /// once a frame on game time and writes the new position to the transform (`UpdatePosition`),
    /// turning it to face where it goes (`UpdateRotation`) at no more than the angular speed.
    /// Moving the transform across the ground by hand puts the agent there; height changes are
    /// left to the caller (the mesh lies up to a cell height above the ground). While the agent is
    /// held on an off-mesh link the transform is the caller's: a jump moves it, then
    /// `CompleteOffMeshLink` puts the agent at the link's end.
    class NavMeshAgent final : public Component
    {
    public:
        /// Cruising speed. [Units: m/s] [Default: 3.5]
        float GetSpeed() const { return m_speed; }
        void SetSpeed(float speed);
        /// Most change of velocity in a second. [Units: m/s²] [Default: 8]
        float GetAcceleration() const { return m_acceleration; }
        void SetAcceleration(float acceleration);
        /// Fastest turn towards the direction of travel. [Units: degrees/s] [Default: 120]
        float GetAngularSpeed() const { return m_angularSpeed; }
        void SetAngularSpeed(float degreesPerSecond) { m_angularSpeed = degreesPerSecond; }
        /// How far short of its destination the agent stops. [Units: m] [Default: 0]
        float GetStoppingDistance() const { return m_stoppingDistance; }
        void SetStoppingDistance(float distance);
        /// Radius that keeps agents apart. [Units: m] [Limit: 1] [Default: 0.3]
        float GetRadius() const { return m_radius; }
        void SetRadius(float radius);
        /// Height that tells which agents can meet. [Units: m] [Default: 1.8]
        float GetHeight() const { return m_height; }
        void SetHeight(float height);
        /// Cross off-mesh links by itself; when off, the agent stops on a link's start and waits
        /// for `CompleteOffMeshLink`. [Default: true]
        bool GetAutoTraverseOffMeshLink() const { return m_autoTraverseOffMeshLink; }
        void SetAutoTraverseOffMeshLink(bool enabled);
        /// The system writes the agent's position to the transform. [Default: true]
        bool GetUpdatePosition() const { return m_updatePosition; }
        void SetUpdatePosition(bool enabled);
        /// The system turns the transform to face the agent's velocity. [Default: true]
        bool GetUpdateRotation() const { return m_updateRotation; }
        void SetUpdateRotation(bool enabled) { m_updateRotation = enabled; }
        /// Brakes and holds the agent on its path, which it keeps. [Default: false]
        bool IsStopped() const { return m_isStopped; }
        void SetStopped(bool stopped);

        /// Sends the agent to the mesh point nearest `destination`. False when the agent is not
        /// enabled on the mesh (logged) or no mesh lies near the destination.
        bool SetDestination(const Vector3& destination);
        /// The destination last set, as snapped onto the mesh; where the object stands while the
        /// agent is switched off.
        Vector3 GetDestination() const;
        /// Drops the destination; the agent stops where it is.
        void ResetPath();
        /// Distance still to walk, links counted as straight lines: 0 without a destination or
        /// once there, infinity while unknown. [Units: m]
        float GetRemainingDistance() const;
        /// The agent has a route it has not finished.
        bool HasPath() const;
        /// The route waits to be planned again after the mesh changed.
        bool PathPending() const;
        /// Whether the route reaches the destination.
        NavPathStatus GetPathStatus() const;
        /// How fast the agent moves now; zero when it is not in the crowd. [Units: m/s]
        Vector3 GetVelocity() const;
        /// Where the agent stands in the crowd, written to the transform or not. [Units: m]
        Vector3 GetNextPosition() const;
        /// Enabled and standing on the mesh or on a link.
        bool IsOnNavMesh() const;
        /// Crossing, or held on, an off-mesh link.
        bool IsOnOffMeshLink() const;
        /// The link the agent is on, ends in the direction it crosses; `Link` is invalid when it
        /// is on none.
        NavOffMeshLinkData GetCurrentOffMeshLinkData() const;
        /// Ends the link crossing: the agent stands at the link's end and walks on. False when it
        /// is not on a link.
        bool CompleteOffMeshLink();
        /// Puts the agent and its transform at the mesh point nearest `position`, keeping its
        /// destination. False when the agent is switched off or no mesh lies near (both logged).
        bool Warp(const Vector3& position);

        /// The agent's handle in the system's crowd; invalid while switched off.
        NavAgentId GetAgentId() const { return m_agent; }

        void OnEnable() override;
        void OnDisable() override;
        void OnDestroy() override;

        static void Reflect(TypeBuilder<NavMeshAgent>& b)
        {
            b.Field("m_speed", &NavMeshAgent::m_speed)
                .Field("m_acceleration", &NavMeshAgent::m_acceleration)
                .Field("m_angularSpeed", &NavMeshAgent::m_angularSpeed)
                .Field("m_stoppingDistance", &NavMeshAgent::m_stoppingDistance)
                .Field("m_radius", &NavMeshAgent::m_radius)
                .Field("m_height", &NavMeshAgent::m_height)
                .Field("m_autoTraverseOffMeshLink", &NavMeshAgent::m_autoTraverseOffMeshLink);
        }

    private:
        friend class NavigationSystem;

        /// The crowd while the agent is in it, else nullptr. With `newestMesh` a bake still
        /// running is waited for first, unless the agent is being destroyed.
        NavCrowd* ActiveCrowd(bool newestMesh = true) const;
        NavAgentParams CrowdParams() const;
        void PushParams();
        /// Before the crowd moves: follows a transform moved across the ground by hand.
        void FollowTransform(NavCrowd& crowd);
        /// After the crowd moved: writes the new position and heading.
        void WriteTransform(NavCrowd& crowd, float dt);
        /// Warns, naming the object, that `call` needs an enabled agent on the mesh.
        void ReportNotOnMesh(const char* call) const;

        float m_speed = 3.5f;
        float m_acceleration = 8.0f;
        float m_angularSpeed = 120.0f;
        float m_stoppingDistance = 0.0f;
        float m_radius = 0.3f;
        float m_height = 1.8f;
        bool m_autoTraverseOffMeshLink = true;
        bool m_updatePosition = true;
        bool m_updateRotation = true;
        bool m_isStopped = false;

        NavAgentId m_agent;
        /// The crowd position last seen; a change is written to the transform.
        Vector3 m_agentPosition{0.0f};
        /// The transform position after our last write; a difference is a move by hand.
        Vector3 m_syncedPosition{0.0f};
        /// Write the agent's position at the next update even if it did not move.
        bool m_writeNext = false;
    };
}
