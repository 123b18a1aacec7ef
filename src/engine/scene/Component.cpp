/*
 * Forwards a component's name and transform to its owning object, and tells the scene when its
 * enabled switch changes.
 */
#include "engine/scene/Component.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace engine
{
    Transform& Component::GetTransform() const { return m_gameObject->GetTransform(); }
    const std::string& Component::GetName() const { return m_gameObject->GetName(); }

    bool Component::IsActiveAndEnabled() const
    {
        return m_enabled && m_gameObject && m_gameObject->ActiveInHierarchy();
    }

    void Component::SetEnabled(bool enabled)
    {
        if (m_enabled == enabled)
            return;
        // Set before the scene is told, so that IsActiveAndEnabled already answers with the new
        // state there.
        m_enabled = enabled;
        if (m_gameObject && m_gameObject->GetScene())
            m_gameObject->GetScene()->OnComponentEnabledChanged(*this);
    }
}
