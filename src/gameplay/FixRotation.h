#pragma once

#include "engine/scene/Behaviour.h"
#include "engine/scene/Reflection.h"

/// Keeps its object from turning with its parent: after every frame's updates, with any axis
/// flag set, the object's world rotation is put back to none (its axes along the world's), while
/// its position still follows the parent. With no flag set it does nothing.
class FixRotation : public engine::Behaviour
{
public:
    void LateUpdate() override;

    template <class B>
    static void Reflect(engine::TypeBuilder<B>& b)
    {
        b.Field("m_axisX", &FixRotation::m_axisX);
        b.Field("m_axisY", &FixRotation::m_axisY);
        b.Field("m_axisZ", &FixRotation::m_axisZ);
    }

private:
    /// Hold the x axis on the world's x axis. [Default: false]
    bool m_axisX = false;
    /// Hold the y axis on the world's y axis. [Default: false]
    bool m_axisY = false;
    /// Hold the z axis on the world's z axis. [Default: false]
    bool m_axisZ = false;
};
