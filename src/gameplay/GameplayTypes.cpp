/*
 * Binds each gameplay class to the string that content uses for it, in one pass over the shared
 * type registry.
 */
#include "gameplay/GameplayTypes.h"

#include "engine/physics/LayerMaskField.h"
#include "engine/render/Material.h"
#include "engine/scene/Reflection.h"
#include "engine/scene/Transform.h"
#include "gameplay/Bullet.h"
#include "gameplay/Enemy.h"
#include "gameplay/FixRotation.h"
#include "gameplay/GameCameraFraming.h"
#include "gameplay/GameManager.h"
#include "gameplay/Level.h"
#include "gameplay/LevelManager.h"
#include "gameplay/Movement.h"
#include "gameplay/Obstacle.h"
#include "gameplay/Player.h"
#include "gameplay/Zone.h"

void RegisterGameplayTypes()
{
    engine::TypeRegistry& registry = engine::TypeRegistry::Get();

    // Level flow and assembly.
    registry.RegisterAsset<Level>("Level");
    // The quoted string is a key of its own: renaming the C++ class leaves content valid only
    // while this text stays the same.
    registry.RegisterComponent<Zone>("Zone");
    registry.RegisterComponent<LevelManager>("LevelManager");
    // The derived type must be the one registered, because GameManager::Instance casts the
    // BaseGameManager instance down and returns null for a plain base object.
    registry.RegisterComponent<GameManager>("GameManager");

    // Small scene behaviours.
    registry.RegisterComponent<Movement>("Movement");
    registry.RegisterComponent<FixRotation>("FixRotation");
    registry.RegisterComponent<GameCameraFraming>("GameCameraFraming");

    // Combat.
    registry.RegisterComponent<Enemy>("Enemy");
    registry.RegisterComponent<Bullet>("Bullet");
    registry.RegisterComponent<Obstacle>("Obstacle");
    registry.RegisterComponent<Player>("Player");
}
