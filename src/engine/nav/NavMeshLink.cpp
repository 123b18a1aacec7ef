/*
 * Keeps one link of the navigation mesh in step with two points given in object space. The setters
 * only raise a pending flag, which `NavigationSystem` answers at its next update by calling `Lay`;
 * `UpdateLink` takes the same path at once. `Lay` sends the points to the mesh in world space and
 * stores the handle it gets back, and `Lift` uses that handle to take the link off again.
 */
#include "engine/nav/NavMeshLink.h"

#include "engine/log/Log.h"
#include "engine/nav/NavLinkDesc.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace engine
{
    void NavMeshLink::SetStartPoint(const Vector3& point)
    {
        m_startPoint = point;
        MarkChanged();
    }

    void NavMeshLink::SetEndPoint(const Vector3& point)
    {
        m_endPoint = point;
        MarkChanged();
    }

    void NavMeshLink::SetWidth(float width)
    {
        m_width = width;
        MarkChanged();
    }

    void NavMeshLink::SetBidirectional(bool bidirectional)
    {
        m_bidirectional = bidirectional;
        MarkChanged();
    }

    Vector3 NavMeshLink::GetWorldStartPoint() const { return GetTransform().TransformPoint(m_startPoint); }

    Vector3 NavMeshLink::GetWorldEndPoint() const { return GetTransform().TransformPoint(m_endPoint); }

    bool NavMeshLink::UpdateLink()
    {
        NavigationSystem* system = m_registered ? NavigationSystem::Existing() : nullptr;
        if (!system)
        {
            Log::Warning("[NavMeshLink] \"" + GetGameObject().GetName() + "\": UpdateLink needs an enabled link");
            return false;
        }
        return Lay(system->Mesh());
    }

    void NavMeshLink::MarkChanged()
    {
        if (m_registered)
            m_pending = true;
    }

    bool NavMeshLink::Lay(NavMesh& mesh)
    {
        // The old link goes first, so a refused change leaves nothing laid rather than the former
        // points.
        Lift(mesh);
        // Without a mesh the link waits for the bake, which lays it.
        m_pending = !mesh.IsBaked();
        // On a baked mesh the flag is clear from here on, even if `AddLink` refuses, so a refused
        // link is not tried and logged again every frame.
        if (m_pending)
            return false;
        const NavLinkResult result = mesh.AddLink({GetWorldStartPoint(), GetWorldEndPoint(), m_width, m_bidirectional});
        if (!result)
        {
            Log::Warning("[NavMeshLink] \"" + GetGameObject().GetName() + "\" is not laid until the next bake: " +
                         result.Message);
            return false;
        }
        m_link = result.Link;
        return true;
    }

    void NavMeshLink::Lift(NavMesh& mesh)
    {
        if (!m_link.IsValid())
            return;
        // A failure is logged by the mesh; the link is gone from its registry either way.
        (void)mesh.RemoveLink(m_link);
        m_link = {};
    }

    void NavMeshLink::OnEnable()
    {
        NavigationSystem::Get().AddLink(*this);
        m_registered = true;
        m_pending = true;
    }

    void NavMeshLink::OnDisable()
    {
        // `OnDestroy` comes here too, so a link already switched off must pass through without
        // effect.
        if (!m_registered)
            return;
        if (NavigationSystem* system = NavigationSystem::Existing())
        {
            // Leaves the system's list before `Mesh()` is called: that may finish a bake, which
            // would lay a still pending link again.
            system->RemoveLink(*this);
            // A link never laid has nothing to lift, and needs no new ground.
            if (m_link.IsValid())
                Lift(system->Mesh());
        }
        m_registered = false;
        m_pending = false;
    }

    void NavMeshLink::OnDestroy() { OnDisable(); }
}
