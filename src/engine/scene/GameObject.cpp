/*
 * Builds a game object around its transform, owns its components, and tells the scene, if there is
 * one, when the active flag changes or a component is added.
 */
#include "engine/scene/GameObject.h"

#include "engine/scene/Scene.h"

namespace engine
{
    // The transform is linked by hand as component 0, so m_transform is valid for the object's
    // whole life.
    GameObject::GameObject(std::string name) : m_name(std::move(name))
    {
        auto transform = std::make_unique<Transform>();
        m_transform = transform.get();
        transform->m_gameObject = this;
        m_components.push_back(std::move(transform));
    }

    GameObject::~GameObject()
    {
        // Components go before the object's own token, so handles to them die first.
        for (auto it = m_components.rbegin(); it != m_components.rend(); ++it)
            it->reset();
    }

    bool GameObject::IsTemplate() const { return m_scene && !m_scene->IsLive(); }

    void GameObject::SetActive(bool active)
    {
        if (m_activeSelf == active)
            return;
        m_activeSelf = active;
        if (m_scene)
            m_scene->OnActiveChanged(*this);
    }

    Component* GameObject::AttachComponent(std::unique_ptr<Component> component)
    {
        Component* raw = component.get();
        // The owner is set before the scene hears of the component, which may use it at once.
        raw->m_gameObject = this;
        m_components.push_back(std::move(component));
        if (m_scene)
            m_scene->OnComponentAdded(*raw);
        return raw;
    }
}
