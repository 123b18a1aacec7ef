#pragma once

#include "engine/physics/ColliderDesc.h"
#include "engine/physics/PhysicsPose.h"

#include <string>

#include <glm/vec3.hpp>

namespace engine
{
    /// One body of a ragdoll rig: its shape, its mass and where it sits in the rig's rest pose.
    struct RigBoneDesc
    {
        /// Name of the bone ("Hips", "Head", ...); the head's name contains "Head".
        std::string Name;
        /// Index of the bone it hangs from; -1 for the root bone.
        int Parent = -1;
        /// Box, Sphere or Capsule (along the bone's local y axis).
        ShapeType Shape = ShapeType::Box;
        /// Box half sizes. [Units: m]
        glm::vec3 HalfExtents{0.1f};
        /// Sphere or capsule radius. [Units: m]
        float Radius = 0.05f;
        /// Capsule length end to end. [Units: m]
        float Height = 0.3f;
        /// Pose of the bone's centre relative to the rig root (between the feet, on the ground,
        /// facing +z).
        PhysicsPose Pose;
        /// [Units: kg]
        float Mass = 1.0f;
    };
}
