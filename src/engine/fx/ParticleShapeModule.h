#pragma once

#include "engine/fx/ParticleShapeType.h"
#include "engine/scene/Reflection.h"

#include <string>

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
        /// How deep below the sphere's surface, or in from the disc's rim, particles appear, as a
        /// share of the radius: 1 anywhere inside, 0 only on the surface or rim (a ring around a
        /// body). [Range: 0 to 1] [Default: 1]
        float RadiusThickness = 1.0f;

        std::string ContentProblem() const
        {
            if (!(RadiusThickness >= 0.0f && RadiusThickness <= 1.0f))
                return "RadiusThickness: must be from 0 to 1";
            return {};
        }

        static void Reflect(TypeBuilder<ParticleShapeModule>& b)
        {
            b.Field("Shape", &ParticleShapeModule::Shape)
                .Field("Radius", &ParticleShapeModule::Radius)
                .Field("Angle", &ParticleShapeModule::Angle)
                .Field("RadiusThickness", &ParticleShapeModule::RadiusThickness);
        }
    };
}
