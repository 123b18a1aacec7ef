/*
 * Enters the effect types in the shared type registry under fixed text names: enums first, then
 * records, then the two components. Enum values are paired with their names here, while the
 * records describe their fields in a static `Reflect` of their own. The names are separate string
 * literals, so renaming a C++ type or value leaves its registered name unchanged.
 */
#include "engine/fx/EffectTypes.h"

#include "engine/fx/ParticleSystem.h"
#include "engine/fx/TextLabel.h"
#include "engine/scene/Reflection.h"

namespace engine
{
    void RegisterEffectTypes()
    {
        TypeRegistry& r = TypeRegistry::Get();
        // The value lists are written by hand: a value added to one of these enums has no
        // registered name until it gets a pair here.
        r.RegisterEnum<ParticleSimulationSpace>("ParticleSimulationSpace", {{"Local", ParticleSimulationSpace::Local},
                                                                            {"World", ParticleSimulationSpace::World}});
        r.RegisterEnum<ParticleStopAction>("ParticleStopAction", {{"None", ParticleStopAction::None},
                                                                  {"Disable", ParticleStopAction::Disable},
                                                                  {"Destroy", ParticleStopAction::Destroy}});
        r.RegisterEnum<ParticleShapeType>("ParticleShapeType", {{"Point", ParticleShapeType::Point},
                                                                {"Sphere", ParticleShapeType::Sphere},
                                                                {"Cone", ParticleShapeType::Cone}});
        r.RegisterEnum<ParticleSprite>("ParticleSprite", {{"Soft", ParticleSprite::Soft},
                                                          {"Shard", ParticleSprite::Shard},
                                                          {"Flame", ParticleSprite::Flame},
                                                          {"Spark", ParticleSprite::Spark},
                                                          {"Wisp", ParticleSprite::Wisp}});
        // Small records come before the modules that hold them: `ParticleBurst` before
        // `ParticleEmissionModule`, and both key types before `ParticleLifetimeModule`. Keep that
        // order when adding one.
        r.RegisterRecord<ParticleRange>("ParticleRange");
        r.RegisterRecord<ParticleCurveKey>("ParticleCurveKey");
        r.RegisterRecord<ParticleColorKey>("ParticleColorKey");
        r.RegisterRecord<ParticleBurst>("ParticleBurst");
        r.RegisterRecord<ParticleMainModule>("ParticleMainModule");
        r.RegisterRecord<ParticleEmissionModule>("ParticleEmissionModule");
        r.RegisterRecord<ParticleShapeModule>("ParticleShapeModule");
        r.RegisterRecord<ParticleLifetimeModule>("ParticleLifetimeModule");
        r.RegisterRecord<ParticleLookModule>("ParticleLookModule");
        r.RegisterComponent<ParticleSystem>("ParticleSystem");
        r.RegisterComponent<TextLabel>("TextLabel");
    }
}
