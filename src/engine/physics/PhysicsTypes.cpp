/*
 * Connects the physics components with the rest of the engine: one function enters them in the
 * type registry by name, the other loads the layer table and passes it on. A table that loads
 * becomes the current one first, then its names go to the content library, then it goes to the
 * world of a physics system that already exists.
 */
#include "engine/physics/PhysicsTypes.h"

#include "engine/assets/ContentLibrary.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/Reflection.h"

#include <vector>

namespace engine
{
    void RegisterPhysicsTypes()
    {
        TypeRegistry& registry = TypeRegistry::Get();
        registry.RegisterComponent<BoxCollider>("BoxCollider");
        registry.RegisterComponent<SphereCollider>("SphereCollider");
        registry.RegisterComponent<CapsuleCollider>("CapsuleCollider");
        registry.RegisterComponent<MeshCollider>("MeshCollider");
        registry.RegisterComponent<Rigidbody>("Rigidbody");
        registry.RegisterComponent<CharacterJoint>("CharacterJoint");
        registry.RegisterComponent<HingeJoint>("HingeJoint");
    }

    PhysicsLayers::LoadResult LoadPhysicsLayers(const std::string& contentDir)
    {
        PhysicsLayers layers;
        PhysicsLayers::LoadResult result = layers.LoadFromFile(contentDir + "/resources/layers.json");
        if (!result)
            return result;
        PhysicsLayers::SetCurrent(layers);
        std::vector<std::string> names;
        names.reserve(PhysicsLayers::c_LayerCount);
        for (int layer = 0; layer < PhysicsLayers::c_LayerCount; ++layer)
            names.push_back(layers.LayerToName(layer));
        ContentLibrary::SetLayerNames(std::move(names));
        // Existing is asked so that loading layers does not make a system. GetWorld builds pending
        // components first, so those are in the world when SetLayers enters it all again.
        if (PhysicsSystem* system = PhysicsSystem::Existing())
            system->GetWorld().SetLayers(layers);
        return result;
    }
}
