#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <string_view>

namespace Vexa::UI
{
    /// The object at the exact child path below `owner`'s object, or nullptr.
    inline engine::GameObject* ChildObject(const engine::Component& owner, std::string_view path)
    {
        engine::Transform* t = owner.GetTransform().Find(path);
        return t ? &t->GetGameObject() : nullptr;
    }

    /// The component T on the object at the exact child path below `owner`'s object, or nullptr.
    template <class T>
    T* ChildPart(const engine::Component& owner, std::string_view path)
    {
        engine::GameObject* go = ChildObject(owner, path);
        return go ? go->GetComponent<T>() : nullptr;
    }
}
