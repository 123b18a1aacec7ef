/*
 * Reads the light's direction from its transform and adds the light to the render system while it
 * is enabled. The main light is that system's choice, and null when the engine or the system is
 * absent.
 */
#include "engine/render/Light.h"

#include "engine/render/RenderSystem.h"
#include "engine/scene/Transform.h"

namespace engine
{
    Vector3 Light::Direction() const
    {
        return math::Normalized(GetTransform().Forward());
    }

    Light* Light::Main()
    {
        if (!Engine::Exists())
            return nullptr;
        auto* system = Engine::Get().FindSystem<RenderSystem>();
        return system ? system->MainLight() : nullptr;
    }

    void Light::OnEnable()
    {
        Engine::Get().GetSystem<RenderSystem>().AddLight(*this);
    }

    void Light::OnDisable()
    {
        if (auto* system = Engine::Get().FindSystem<RenderSystem>())
            system->RemoveLight(*this);
    }
}
