#include "gameplay/GameplayTypes.h"

#include "engine/physics/LayerMaskField.h"
#include "engine/render/Material.h"
#include "engine/scene/Reflection.h"
#include "gameplay/Bullet.h"
#include "gameplay/Obstacle.h"
#include "gameplay/Player.h"

void RegisterGameplayTypes()
{
    engine::TypeRegistry& registry = engine::TypeRegistry::Get();
    registry.RegisterComponent<Bullet>("Bullet");
    registry.RegisterComponent<Obstacle>("Obstacle");
    registry.RegisterComponent<Player>("Player");
}
