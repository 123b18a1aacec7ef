#pragma once

#include "engine/fx/ParticleShapeType.h"
#include "engine/scene/Reflection.h"

namespace engine
{
    /// The emitter's shape (see `ParticleShapeType`), in the system object's local space.
    struct ParticleShapeModule
    {
        /// [Default: Cone]
        ParticleShapeType Shape = ParticleShapeType::Cone;
        /// Sphere radius, or cone base radius. [Units: m] [Default: 1]
        float Radius = 1.0f;
        /// Cone half-angle from the up axis. [Units: degrees] [Default: 25]
        float Angle = 25.0f;

        static void Reflect(TypeBuilder<ParticleShapeModule>& b)
        {
            b.Field("Shape", &ParticleShapeModule::Shape)
                .Field("Radius", &ParticleShapeModule::Radius)
                .Field("Angle", &ParticleShapeModule::Angle);
        }
    };
}
