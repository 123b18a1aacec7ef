/*
 * Keeps a process-wide table of named methods, each with a type test and a call wrapper, and
 * resolves a name against an object's components at the time of the call. Offers must be
 * registered before they are looked up.
 */
#include "engine/ui/UIMethods.h"

#include <utility>
#include <vector>

namespace engine
{
    namespace
    {
        struct Offer
        {
            std::string Name;
            std::type_index Type;
            std::function<bool(Component&)> Matches;
            std::function<void(Component&)> Call;
        };

        std::vector<Offer>& AllOffers()
        {
            // Built on first use, so registration works even during static initialisation.
            static std::vector<Offer> s_offers;
            return s_offers;
        }
    }

    void UIMethods::Add(std::string name, std::type_index type, std::function<bool(Component&)> matches,
                        std::function<void(Component&)> call)
    {
        for (Offer& o : AllOffers())
        {
            // Both name and type must match; two types may offer the same name side by side.
            if (o.Name == name && o.Type == type)
            {
                o.Matches = std::move(matches);
                o.Call = std::move(call);
                return;
            }
        }
        AllOffers().push_back(Offer{std::move(name), type, std::move(matches), std::move(call)});
    }

    UIMethods::Found UIMethods::FindOffer(const GameObject& target, std::string_view name)
    {
        // Component order decides first and registration order only within one component, so an
        // earlier component wins even if its offer was registered later.
        for (const auto& component : target.Components())
        {
            for (const Offer& o : AllOffers())
            {
                // The returned pointer leads into the table and holds only until an offer is added
                // or replaced.
                if (o.Name == name && o.Matches(*component))
                    return {component.get(), &o.Call};
            }
        }
        return {};
    }

    bool UIMethods::Invoke(GameObject& target, std::string_view name)
    {
        const Found found = FindOffer(target, name);
        if (!found.Target)
            return false;
        // Copied first: the method may register further offers, which can move the table.
        const std::function<void(Component&)> call = *found.Call;
        call(*found.Target);
        return true;
    }

    bool UIMethods::Offers(const GameObject& target, std::string_view name) { return FindOffer(target, name).Target != nullptr; }
}
