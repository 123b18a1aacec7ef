#pragma once

#include "core/IdAttribute.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflection.h"

#include <string>

namespace Vexa::FX::Particles
{
    /// One entry of the particle registry: an effect template under its particle id.
    struct ParticleData
    {
        /// The id list that `Id` takes its value from.
        static constexpr IdAttribute c_IdList{"ParticleIds"};

        /// The particle id.
        std::string Id;
        /// The effect to copy (a template whose root carries the particle system).
        engine::Ref<engine::ParticleSystem> Prefab;

        static void Reflect(engine::TypeBuilder<ParticleData>& b)
        {
            b.IdField("Id", &ParticleData::Id, c_IdList.idList);
            b.Field("Prefab", &ParticleData::Prefab);
        }
    };
}
