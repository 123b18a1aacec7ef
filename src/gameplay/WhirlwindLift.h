#pragma once

#include "engine/scene/Routine.h"

/// The whirlwind's lift over time, shared by everything the spell lifts (enemies, obstacles).
class WhirlwindLift
{
public:
    /// Scales `upForce` on game time: a gentle rise that slows for a second, then a fling upwards
    /// for three, then nothing, so the lifted body hangs where it got to. The routine writes
    /// through the reference, so it must run on the behaviour that owns the value (its routines
    /// end with it).
    static engine::Routine Vary(float& upForce);
};
