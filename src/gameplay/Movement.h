#pragma once

#include "engine/math/Math.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Reflection.h"

/// Drifts its object at a constant velocity in world axes, on game time, so it slows and stops
/// with the time scale.
class Movement : public engine::Behaviour
{
public:
    /// Velocity in world axes. [Units: m/s] [Default: (0, 0, 0)]
    engine::Vector3 movementVector{0.0f};

    void Update() override;

    template <class B>
    static void Reflect(engine::TypeBuilder<B>& b)
    {
        b.Field("movementVector", &Movement::movementVector);
    }
};
