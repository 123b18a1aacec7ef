#include "gameplay/FixRotation.h"

#include "engine/math/Math.h"
#include "engine/scene/Transform.h"

void FixRotation::LateUpdate()
{
    // Holding one axis on the world's means the smallest turn from it onto itself, which replaces
    // the whole rotation: each flag alone, and any mix of them, leaves the object unrotated.
    if (m_axisX || m_axisY || m_axisZ)
        GetTransform().SetRotation(engine::math::Identity());
}
