#include "gameplay/GameplayTypes.h"

#include "engine/physics/LayerMaskField.h"
#include "engine/render/Material.h"
#include "engine/scene/Reflection.h"
#include "engine/scene/Transform.h"
#include "gameplay/Enemy.h"

void RegisterGameplayTypes()
{
    engine::TypeRegistry& registry = engine::TypeRegistry::Get();
    registry.RegisterComponent<Enemy>("Enemy");
}
