#pragma once

namespace engine
{
    class GameObject;
    class Transform;
}

/// Helpers over an object's hierarchy.
class TransformUtils
{
public:
    /// Destroys every direct child's object, in child order, at the end of the frame; `trsf` stays.
    static void Clear(engine::Transform& trsf);
    /// Local position (0, 0, 0), identity rotation and scale (1, 1, 1), in that order.
    static void Reset(engine::Transform& trsf);
    /// Sets the layer of `go` and of every object below it, parents before children.
    static void SetLayerRecursively(engine::GameObject& go, int layer);
};
