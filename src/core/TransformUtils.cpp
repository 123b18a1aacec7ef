/*
 * Edits an object's hierarchy through its transforms: emptying it, resetting one local transform,
 * or setting a layer down the whole tree.
 */
#include "core/TransformUtils.h"

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <vector>

void TransformUtils::Clear(engine::Transform& trsf)
{
    // Outside the running scene destruction is immediate and edits the child list, so walk a copy.
    std::vector<engine::Ref<engine::GameObject>> children;
    children.reserve(trsf.Children().size());
    for (engine::Transform* child : trsf.Children())
        children.emplace_back(&child->GetGameObject());
    for (auto& child : children)
    {
        // The reference can have gone empty if destroying an earlier sibling took this child with
        // it.
        if (child)
            engine::Destroy(child.Get());
    }
}

void TransformUtils::Reset(engine::Transform& trsf)
{
    trsf.SetLocalPosition(engine::Vector3(0.0f));
    // The quaternion takes w first, so 1, 0, 0, 0 is no rotation.
    trsf.SetLocalRotation(engine::Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
    trsf.SetLocalScale(engine::Vector3(1.0f));
}

void TransformUtils::SetLayerRecursively(engine::GameObject& go, int layer)
{
    go.SetLayer(layer);
    for (engine::Transform* child : go.GetTransform().Children())
        SetLayerRecursively(child->GetGameObject(), layer);
}
