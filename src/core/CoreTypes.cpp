/*
 * Fills the engine's type registry with the framework's assets, records and components, each under
 * a text name, then installs the check for id fields. That check is only stored here and runs when
 * the registry calls it. It answers with an empty string to accept an id, or with the error text
 * to refuse it.
 */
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

    // Fields marked with an IdAttribute take their values from the id list it names: content is
    // checked against the list in its own folder, when that list is there to be read.
    registry.SetIdCheck([](engine::ContentResolver* resolver, std::string_view list, std::string_view id) -> std::string {
        if (!resolver)
            return {};
        const std::string name = "resources/" + std::string(list);
        std::string error;
        // The cast also accepts lists derived from `IdList`, such as `PoolIds`; an asset of
        // another type becomes null.
        auto ids = std::dynamic_pointer_cast<Vexa::Core::IdList>(resolver->LoadAsset(name, error));
        // A null list lets the id pass. With list "PoolIds" and an absent id "bolt", the text is:
        // "bolt" is not in resources/PoolIds.json.
        if (!ids || ids->Exists(id))
            return {};
        return "\"" + engine::QuoteForError(id) + "\" is not in " + name + ".json";
    });
}
