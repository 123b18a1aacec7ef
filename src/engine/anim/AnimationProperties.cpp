/*
 * Maps property names to setters in one list created on first use, so a module can register before
 * anything has looked a property up.
 */
#include "engine/anim/AnimationProperties.h"

#include <memory>
#include <utility>
#include <vector>

namespace engine
{
    namespace
    {
        struct Entry
        {
            std::string Name;
            // Held by pointer so that the setter's address survives growth of the list.
            // Registering a taken name assigns into the same object, so its address does not
            // change.
            std::unique_ptr<AnimationProperties::Setter> Set;
        };
        std::vector<Entry>& Entries()
        {
            static std::vector<Entry> s_entries;
            return s_entries;
        }
    }

    void AnimationProperties::Register(const std::string& name, Setter setter)
    {
        for (Entry& e : Entries())
        {
            if (e.Name == name)
            {
                *e.Set = std::move(setter);
                return;
            }
        }
        Entries().push_back({name, std::make_unique<Setter>(std::move(setter))});
    }

    const AnimationProperties::Setter* AnimationProperties::Find(std::string_view name)
    {
        for (const Entry& e : Entries())
        {
            if (e.Name == name)
                return e.Set.get();
        }
        return nullptr;
    }
}
