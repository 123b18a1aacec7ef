/*
 * Hooks a sphere drawer into the engine's gizmo drawing while the component is enabled; the kept
 * handle lets OnDisable remove it.
 */
#include "tools/Gizmo.h"

#include "engine/render/Gizmos.h"
#include "engine/scene/Transform.h"

void Gizmo::OnDrawGizmos()
{
    engine::Gizmos::SetColor(m_color);
    engine::Gizmos::DrawSphere(GetTransform().GetPosition(), m_size);
}

void Gizmo::OnEnable()
{
    m_drawer = engine::Gizmos::AddDrawer([this] { OnDrawGizmos(); });
}

void Gizmo::OnDisable()
{
    engine::Gizmos::RemoveDrawer(m_drawer);
    m_drawer = 0;
}
