#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

#include <functional>
#include <string>
#include <string_view>
#include <typeindex>

namespace engine
{
    /// The methods that content may bind to a click, by name. A component type offers a method
    /// once (`UIMethods::Register<MenuView>("OnLaunchGameButtonClicked",
    /// &MenuView::OnLaunchGameButtonClicked)`, in its module's type registration); the offer holds
    /// for derived types too. A click then calls the method on the first component of the bound
    /// object that offers it. Registering the same type and name again replaces the offer.
    class UIMethods
    {
    public:
        /// Offers `method` of T under `name`.
        template <class T>
        static void Register(std::string name, void (T::*method)())
        {
            Add(std::move(name), typeid(T), [](Component& c) { return dynamic_cast<T*>(&c) != nullptr; },
                [method](Component& c) { (dynamic_cast<T&>(c).*method)(); });
        }

        /// Calls `name` on the first component of `target` that offers it; false when none does.
        static bool Invoke(GameObject& target, std::string_view name);
        /// True when some component of `target` offers `name`.
        static bool Offers(const GameObject& target, std::string_view name);

    private:
        static void Add(std::string name, std::type_index type, std::function<bool(Component&)> matches,
                        std::function<void(Component&)> call);
        struct Found
        {
            Component* Target = nullptr;
            const std::function<void(Component&)>* Call = nullptr;
        };
        static Found FindOffer(const GameObject& target, std::string_view name);
    };
}
