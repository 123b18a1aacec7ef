/*
 * Puts the ragdoll's two enums, each with its value names, and its two component types into the
 * one type registry, so that reflection can reach them by the names given here.
 */
#include "engine/ragdoll/RagdollTypes.h"

#include "engine/ragdoll/PuppetBehaviour.h"
#include "engine/ragdoll/RagdollPuppet.h"
#include "engine/scene/Reflection.h"

namespace engine
{
    void RegisterRagdollTypes()
    {
        TypeRegistry& registry = TypeRegistry::Get();
        registry.RegisterEnum<PuppetState>("PuppetState", {{"Alive", PuppetState::Alive}, {"Dead", PuppetState::Dead}});
        registry.RegisterEnum<PuppetMode>(
            "PuppetMode", {{"Kinematic", PuppetMode::Kinematic}, {"Active", PuppetMode::Active}});
        registry.RegisterComponent<RagdollPuppet>("RagdollPuppet");
        registry.RegisterComponent<PuppetBehaviour>("PuppetBehaviour");
    }
}
