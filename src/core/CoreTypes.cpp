#include "core/CoreTypes.h"

#include "core/BaseGameManager.h"
#include "core/FSMBehaviour.h"
#include "core/IdList.h"
#include "core/MinMaxFloat.h"
#include "core/MinMaxInt.h"
#include "core/Pool.h"
#include "core/PoolIds.h"
#include "core/PoolItem.h"
#include "core/Poolable.h"
#include "core/SaveManager.h"
#include "core/StateIds.h"
#include "core/StateManager.h"
#include "engine/scene/Reflection.h"

void RegisterCoreTypes()
{
    engine::TypeRegistry& registry = engine::TypeRegistry::Get();

    registry.RegisterAsset<Vexa::Core::IdList>("IdList");
    registry.RegisterAsset<Vexa::Core::StateIds>("StateIds");
    registry.RegisterAsset<Vexa::Tools::Pool::PoolIds>("PoolIds");

    registry.RegisterRecord<Vexa::Types::MinMaxFloat>("MinMaxFloat");
    registry.RegisterRecord<Vexa::Types::MinMaxInt>("MinMaxInt");
    registry.RegisterRecord<Vexa::Tools::Pool::PoolItem>("PoolItem");

    registry.RegisterComponent<Vexa::Core::StateManager>("StateManager");
    registry.RegisterComponent<Vexa::Core::BaseGameManager>("BaseGameManager");
    registry.RegisterComponent<Vexa::Core::SaveManager>("SaveManager");
    registry.RegisterComponent<Vexa::Tools::Pool::Pool>("Pool");
    registry.RegisterComponent<Vexa::Tools::Pool::Poolable>("Poolable");
    registry.RegisterComponent<Vexa::Tools::FSM::FSMBehaviour>("FSMBehaviour");
}
