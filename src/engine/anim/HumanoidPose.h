#pragma once

#include "engine/anim/HumanoidRig.h"
#include "engine/math/Math.h"

#include <array>

namespace engine
{
    /// Rotations added to each bone's rest rotation, in Euler degrees (see `HumanoidRig`).
    struct HumanoidPose
    {
        std::array<Vector3, HumanoidRig::BoneCount> Offsets{};

        Vector3& operator[](HumanoidRig::Bone bone) { return Offsets[bone]; }
        const Vector3& operator[](HumanoidRig::Bone bone) const { return Offsets[bone]; }
    };
}
