#pragma once

#include "engine/math/Math.h"
#include "engine/nav/NavLinkId.h"
#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"

namespace engine
{
    class NavMesh;

    /// An off-mesh link of the navigation mesh between two points given in its object's space: a
    /// jump or a walk that the baked ground does not connect.
    ///
    /// While the component is enabled on an active object the `NavigationSystem` lays it on the
    /// mesh; switched off or destroyed, it is lifted at once. A change of its points, width or
    /// direction is laid at the start of the system's next update, before any agent moves (so a
    /// copy whose points are set right after it is made is laid once, with those points);
    /// `UpdateLink` lays it at once. A link waits while there is no mesh, and one whose ends find
    /// no ground is tried again after the next bake. Moving the object takes an `UpdateLink`.
    class NavMeshLink final : public Component
    {
    public:
        /// Where agents enter, in the object's space. [Units: m] [Default: (0, 0, −2.5)]
        const Vector3& GetStartPoint() const { return m_startPoint; }
        void SetStartPoint(const Vector3& point);
        /// Where agents leave, in the object's space. [Units: m] [Default: (0, 0, 2.5)]
        const Vector3& GetEndPoint() const { return m_endPoint; }
        void SetEndPoint(const Vector3& point);
        /// Width of the ends; an end reaches the mesh within half of it, never less than the
        /// agent radius. [Units: m] [Default: 0]
        float GetWidth() const { return m_width; }
        void SetWidth(float width);
        /// Agents may also cross from end to start. [Default: true]
        bool GetBidirectional() const { return m_bidirectional; }
        void SetBidirectional(bool bidirectional);

        /// The start point in world space. [Units: m]
        Vector3 GetWorldStartPoint() const;
        /// The end point in world space. [Units: m]
        Vector3 GetWorldEndPoint() const;

        /// Lays the link again now, from its points and its object's placement. False when it is
        /// switched off or its ends find no ground (both logged), or while there is no mesh.
        bool UpdateLink();
        /// True while the link is laid on the mesh.
        bool IsConnected() const { return m_link.IsValid(); }
        /// The mesh's handle of the laid link; invalid while it is not laid.
        NavLinkId GetLinkId() const { return m_link; }

        void OnEnable() override;
        void OnDisable() override;
        void OnDestroy() override;

        static void Reflect(TypeBuilder<NavMeshLink>& b)
        {
            b.Field("m_startPoint", &NavMeshLink::m_startPoint)
                .Field("m_endPoint", &NavMeshLink::m_endPoint)
                .Field("m_width", &NavMeshLink::m_width)
                .Field("m_bidirectional", &NavMeshLink::m_bidirectional);
        }

    private:
        friend class NavigationSystem;

        /// Marks the link for the system's next update while it is switched on.
        void MarkChanged();
        /// Replaces what is laid with the current points; false when the mesh refused them.
        bool Lay(NavMesh& mesh);
        /// Takes the link off the mesh.
        void Lift(NavMesh& mesh);

        Vector3 m_startPoint{0.0f, 0.0f, -2.5f};
        Vector3 m_endPoint{0.0f, 0.0f, 2.5f};
        float m_width = 0.0f;
        bool m_bidirectional = true;

        NavLinkId m_link;
        bool m_registered = false;
        /// Waiting to be laid at the system's next update.
        bool m_pending = false;
    };
}
