/*
 * Makes the effects types known to the engine's type registry by name. One function does it all:
 * it first has the engine register its own effect and virtual-camera types, then adds the game's
 * assets, records, components and one enum.
 */
#include "fx/FxTypes.h"

#include "engine/fx/EffectTypes.h"
#include "engine/scene/Reflection.h"
#include "engine/vcam/VirtualCameraTypes.h"
#include "fx/CameraManager.h"
#include "fx/CustomCameraManager.h"
#include "fx/HapticManager.h"
#include "fx/HeadshotText.h"
#include "fx/ParticleData.h"
#include "fx/ParticleIds.h"
#include "fx/ParticleManager.h"
#include "fx/SoundData.h"
#include "fx/SoundManager.h"
#include "fx/StateToVCamLink.h"

void RegisterFxTypes()
{
    engine::RegisterEffectTypes();
    engine::RegisterVirtualCameraTypes();
    engine::TypeRegistry& registry = engine::TypeRegistry::Get();
    registry.RegisterAsset<Vexa::FX::ParticleIds>("ParticleIds");
    registry.RegisterRecord<Vexa::FX::Particles::ParticleData>("ParticleData");
    registry.RegisterComponent<Vexa::FX::Particles::ParticleManager>("ParticleManager");
    registry.RegisterComponent<Vexa::FX::HapticManager>("HapticManager");
    registry.RegisterComponent<HeadshotText>("HeadshotText");
    // Each enum value is paired with its name by hand, so a bus added to AudioBus also needs a row
    // here to be known by name.
    registry.RegisterEnum<engine::AudioBus>("AudioBus", {{"World", engine::AudioBus::World},
                                                         {"Ui", engine::AudioBus::Ui},
                                                         {"Music", engine::AudioBus::Music}});
    registry.RegisterRecord<Vexa::FX::SoundData>("SoundData");
    registry.RegisterComponent<Vexa::FX::SoundManager>("SoundManager");
    // CameraManager reflects a list of these links as its m_autolinkedCameras field, so the record
    // is registered along with it.
    registry.RegisterRecord<Vexa::FX::StateToVCamLink>("StateToVCamLink");
    registry.RegisterComponent<Vexa::FX::CameraManager>("CameraManager");
    registry.RegisterComponent<CustomCameraManager>("CustomCameraManager");
}
