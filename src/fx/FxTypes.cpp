#include "fx/FxTypes.h"

#include "engine/fx/EffectTypes.h"
#include "engine/scene/Reflection.h"
#include "fx/HapticManager.h"
#include "fx/HeadshotText.h"
#include "fx/ParticleData.h"
#include "fx/ParticleIds.h"
#include "fx/ParticleManager.h"

void RegisterFxTypes()
{
    engine::RegisterEffectTypes();
    engine::TypeRegistry& registry = engine::TypeRegistry::Get();
    registry.RegisterAsset<Vexa::FX::ParticleIds>("ParticleIds");
    registry.RegisterRecord<Vexa::FX::Particles::ParticleData>("ParticleData");
    registry.RegisterComponent<Vexa::FX::Particles::ParticleManager>("ParticleManager");
    registry.RegisterComponent<Vexa::FX::HapticManager>("HapticManager");
    registry.RegisterComponent<HeadshotText>("HeadshotText");
}
